#include "platform/proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>

#include "platform/wide_text_win32.h"

namespace accbridge::platform {

namespace {

struct GlobalFreeDeleter {
  void operator()(wchar_t* text) const { GlobalFree(text); }
};
using GlobalText = std::unique_ptr<wchar_t, GlobalFreeDeleter>;

// The settings list either one proxy for all ("host:port") or one per scheme
// ("http=host:port;https=host:port").
std::string proxyForScheme(const std::string& list, const std::string& scheme) {
  if (list.find('=') == std::string::npos) return list.substr(0, list.find(';'));
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find_first_of("; ", start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    if (entry.rfind(scheme + "=", 0) == 0) return entry.substr(scheme.size() + 1);
    start = end + 1;
  }
  return {};
}

// "<local>" and ";"-separated patterns become libcurl's comma-separated list.
std::string noProxyList(const std::string& bypass) {
  std::string result;
  std::size_t start = 0;
  while (start <= bypass.size()) {
    std::size_t end = bypass.find_first_of("; ", start);
    if (end == std::string::npos) end = bypass.size();
    std::string entry = bypass.substr(start, end - start);
    if (entry == "<local>") entry = "localhost,127.0.0.1,::1";
    if (entry.rfind("*.", 0) == 0) entry = entry.substr(1);
    if (!entry.empty()) result += (result.empty() ? "" : ",") + entry;
    start = end + 1;
  }
  return result;
}

}  // namespace

std::optional<ProxySetting> systemProxyFor(const std::string& url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
  const GlobalText proxy(config.lpszProxy);
  const GlobalText bypass(config.lpszProxyBypass);
  const GlobalText autoConfig(config.lpszAutoConfigUrl);
  if (!proxy) return std::nullopt;
  const std::string scheme = url.substr(0, url.find(':'));
  const std::string list = utf8FromWide(proxy.get());
  ProxySetting setting;
  setting.proxy = proxyForScheme(list, scheme);
  // Plain-http statement links leave the network the way https calls do.
  if (setting.proxy.empty() && scheme == "http") setting.proxy = proxyForScheme(list, "https");
  if (setting.proxy.empty()) return std::nullopt;
  setting.noProxy = noProxyList(utf8FromWide(bypass.get()));
  setting.source = "the Windows proxy settings";
  return setting;
}

}  // namespace accbridge::platform
