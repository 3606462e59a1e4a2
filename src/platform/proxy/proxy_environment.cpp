#include <initializer_list>

#include "platform/proxy/proxy.h"
#include "platform/system/environment.h"
#include "text/ascii.h"

namespace accbridge::platform {

namespace {

std::optional<ProxySetting> firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = environmentValue(name)) return ProxySetting{*value, {}, name};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProxySetting> environmentProxyFor(const std::string& url) {
  // Upper-case HTTP_PROXY is left out on purpose: CGI servers put a request's
  // "Proxy:" header there, so it cannot be trusted (libcurl ignores it too).
  const bool plainHttp = text::urlScheme(url) == "http";
  auto setting =
      plainHttp ? firstSet({"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
                : firstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  if (!setting) return std::nullopt;
  if (auto noProxy = environmentValue("no_proxy")) {
    setting->noProxy = *noProxy;
  } else if (auto upperNoProxy = environmentValue("NO_PROXY")) {
    setting->noProxy = *upperNoProxy;
  }
  return setting;
}

}  // namespace accbridge::platform
