#pragma once

// The HTTPS client behind every exchange with a web service. The program sees
// only this interface; the backend (libcurl) is chosen at build time.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/http_response.h"

namespace accbridge::platform {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string verb = "GET";  // "GET" or "POST"
  std::string url;
  Headers headers;
  std::string body;  // sent with POST only
  // Every request follows redirects up to this many, as the redirect policy
  // allows (see redirect_policy.h): what the caller added never leaves the
  // origin it was meant for.
  int maxRedirects = 5;
  // API calls speak HTTPS only; statement links may also be plain http://.
  bool allowPlainHttp = false;
};

// Receives a response body as it arrives instead of holding it in memory.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The announced length of the body, when the server gives one; called
  // before start(). A hint only: the body may still end up shorter or longer.
  virtual void expect(std::uint64_t /*bytes*/) {}
  // Called once the final status is known, before any body bytes.
  virtual void start(int status, std::string_view contentType) = 0;
  virtual void append(std::string_view bytes) = 0;
};

// Thrown when an exchange cannot be completed: no connection, no name
// resolution, a TLS failure, a broken transfer, a stall.
class TransferError : public std::runtime_error {
 public:
  // `requestWritten`: some of the request went out to the server (or to a
  // proxy on its way there), so the server may have acted on it.
  explicit TransferError(const std::string& what, bool requestWritten = false)
      : std::runtime_error(what), requestWritten_(requestWritten) {}
  bool requestWritten() const { return requestWritten_; }

 private:
  bool requestWritten_;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // One exchange; the whole body held in memory.
  virtual HttpResponse send(const HttpRequest& request) = 0;
  // One exchange whose body goes to `sink`; gives the status.
  virtual int stream(const HttpRequest& request, BodySink& sink) = 0;
};

}  // namespace accbridge::platform
