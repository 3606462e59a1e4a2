#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/http/exchange_report.h"
#include "platform/http/http_client.h"
#include "platform/proxy/proxy.h"
#include "platform/system/library_search.h"

namespace accbridge::platform {

// libcurl backend. Construction does no work, so a run that never talks to a
// server pays nothing for it. It verifies every server's identity, takes the
// trusted authorities from ACCBRIDGE_CA_BUNDLE when that is set, honours the
// standard proxy variables, asks for gzip and deflate only and undoes them
// itself (a compressed body counts as complete only when its stream ended:
// see content_coding.h), and gives up when a connection cannot be made in
// 30 s or a transfer stalls (no bytes at all) for ACCBRIDGE_STALL_TIMEOUT
// seconds, 300 by default.
class CurlHttpClient : public HttpClient {
 public:
  // `observer`, when given, hears of every exchange, failed ones included.
  explicit CurlHttpClient(ExchangeObserver* observer = nullptr) : observer_(observer) {}
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse send(const HttpRequest& request) override;
  int stream(const HttpRequest& request, BodySink& sink) override;

 private:
  std::optional<ProxyRoute> startHop(CURL* handle, const HttpRequest& request,
                                     const std::string& url);

  ExchangeObserver* observer_;
  std::unique_ptr<NetworkLibraries> libraries_;  // outlives libcurl's clean-up
  ProxyResolver proxies_;
  bool initialised_ = false;
};

}  // namespace accbridge::platform
