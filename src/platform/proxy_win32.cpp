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

struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

std::wstring wideFromUtf8(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  }
  return wide;
}

// The first proxy of WinHTTP's answer, which may list several ("a:8080;
// b:8080") and may name the scheme ("http=a:8080").
std::string firstProxyOf(const std::string& list) {
  std::string first = list.substr(0, list.find_first_of("; "));
  const std::size_t equals = first.find('=');
  return equals == std::string::npos ? first : first.substr(equals + 1);
}

// What the proxy auto-configuration (a PAC script, or one found by automatic
// detection) decides for `url`: a proxy, or a direct connection (an empty
// proxy). Nothing when no decision could be had: no script found, a script
// that fails, or a URL the resolver refuses.
std::optional<std::optional<ProxySetting>> autoConfiguredProxyFor(const std::string& url,
                                                                  BOOL autoDetect,
                                                                  const wchar_t* scriptUrl) {
  const InternetHandle session(WinHttpOpen(L"accbridge", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::nullopt;
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (scriptUrl != nullptr) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = scriptUrl;
  }
  if (autoDetect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  options.fAutoLogonIfChallenged = TRUE;  // a script behind a login, as the user
  WINHTTP_PROXY_INFO info{};
  const std::wstring wideUrl = wideFromUtf8(url);
  if (!WinHttpGetProxyForUrl(session.get(), wideUrl.c_str(), &options, &info)) {
    return std::nullopt;
  }
  const GlobalText proxy(info.lpszProxy);
  const GlobalText bypass(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !proxy) {
    return std::optional<ProxySetting>();
  }
  ProxySetting setting;
  setting.proxy = firstProxyOf(utf8FromWide(proxy.get()));
  if (setting.proxy.empty()) return std::optional<ProxySetting>();
  setting.noProxy = noProxyList(utf8FromWide(bypass.get()));
  setting.source = "the Windows proxy auto-configuration";
  return std::optional<ProxySetting>(setting);
}

}  // namespace

std::optional<ProxySetting> systemProxyFor(const std::string& url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
  const GlobalText proxy(config.lpszProxy);
  const GlobalText bypass(config.lpszProxyBypass);
  const GlobalText autoConfig(config.lpszAutoConfigUrl);
  // A script or automatic detection decides first, as Windows lets them;
  // when neither gives an answer, the fixed proxy below serves, if any.
  if (config.fAutoDetect || autoConfig) {
    if (auto decided = autoConfiguredProxyFor(url, config.fAutoDetect, autoConfig.get())) {
      return *decided;
    }
  }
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
