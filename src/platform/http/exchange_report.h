#pragma once

// What the HTTP client tells of each exchange, for the support trace. Every
// text here is safe to show: URLs without user-info or query, a proxy
// without credentials, never a header or a body.

#include <cstdint>
#include <string>

namespace accbridge::platform {

struct ExchangeReport {
  std::string verb;
  std::string url;         // the URL asked for, as displayUrl shows it
  std::string finalUrl;    // where the last redirect led, the same way
  std::string proxy;       // address and where it was set; empty when direct
  std::string tlsVersion;  // e.g. "TLSv1.3"; empty over plain HTTP
  int status = 0;          // 0 when no answer came
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;  // the body as it came, still compressed
  std::string contentCodings;       // those undone, e.g. "gzip"; empty when none
  std::uint64_t bytesDecoded = 0;   // the body once they were undone
  double seconds = 0;
  long redirects = 0;
  std::string failure;  // the failure's diagnostic; empty when an answer came
};

class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  virtual void exchanged(const ExchangeReport& report) = 0;
  // A setting the client could not use and did without (a proxy list with
  // nothing for the URL), told before the exchange it concerns.
  virtual void warned(const std::string& warning) = 0;
};

}  // namespace accbridge::platform
