#include "platform/proxy/proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/proxy/proxy_bypass.h"
#include "platform/proxy/proxy_list.h"
#include "platform/system/wide_text_win32.h"
#include "text/ascii.h"

namespace accbridge::platform {

namespace {

// Each step of fetching a proxy auto-configuration script (resolving its
// host, connecting, sending, waiting for the answer) gets this long...
constexpr int kScriptStepTimeoutMs = 3000;
// ...and the whole of an auto-configuration answer, detection by DHCP and
// DNS included, which WinHTTP's timeouts do not cover, this long. A network
// without the script it names must not hold up every run.
constexpr std::chrono::seconds kAutoConfigDeadline{5};

struct GlobalFreeDeleter {
  void operator()(wchar_t* text) const { GlobalFree(text); }
};
using GlobalText = std::unique_ptr<wchar_t, GlobalFreeDeleter>;

struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
// Shared: a worker that is still waiting for WinHTTP after the run stopped
// waiting for it keeps the session open until WinHTTP returns.
using SharedSession = std::shared_ptr<void>;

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

// A fixed proxy list with its bypass list: the proxy for `url`, or nothing
// for a direct connection. A list that names no proxy for the URL's scheme
// (only socks= or ftp= entries, say) is told of once, as the run then goes
// direct where the user may expect a proxy.
std::optional<ProxySetting> fixedProxyFor(const std::string& list, const std::string& bypass,
                                          const std::string& url, const char* source,
                                          std::optional<std::string>& warning, bool& warned) {
  const FixedProxyDecision decision = decideFixedProxy(list, bypass, url);
  if (decision.kind == FixedProxyDecision::Kind::unusable && !warned) {
    warned = true;
    warning = "no proxy for " + text::urlScheme(url) + " URLs that this program can use in " +
              source + "; connecting directly";
  }
  if (decision.kind != FixedProxyDecision::Kind::proxy) return std::nullopt;
  ProxySetting setting;
  setting.proxy = decision.proxy;
  setting.source = source;
  return setting;
}

// Windows keeps the machine-wide setting (`netsh winhttp set proxy`) in this
// value alone; deleting it removes the setting.
constexpr const wchar_t* kConnectionsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t* kMachineSettingValue = L"WinHttpSettings";

bool machineSettingStored() {
  DWORD size = 0;
  return RegGetValueW(HKEY_LOCAL_MACHINE, kConnectionsKey, kMachineSettingValue, RRF_RT_REG_BINARY,
                      nullptr, nullptr, &size) == ERROR_SUCCESS;
}

}  // namespace

struct SystemProxy::State {
  bool read = false;
  bool autoDetect = false;
  std::wstring scriptUrl;  // empty when the settings name no script
  std::string fixedList;   // the fixed proxy or proxies; empty when none
  std::string bypass;
  std::string machineList;  // the machine-wide proxy or proxies; empty when none
  std::string machineBypass;
  // Detection may take seconds and a missing script stays missing: once
  // auto-configuration gave no answer, the rest of the run does without it.
  bool autoConfigGaveUp = false;
  bool warned = false;                 // of a fixed list that names nothing usable
  std::optional<std::string> warning;  // not yet taken
  SharedSession session;               // WinHTTP keeps a fetched script with its session
};

SystemProxy::SystemProxy() : state_(std::make_unique<State>()) {}
SystemProxy::~SystemProxy() = default;

namespace {

void readUserSettings(SystemProxy::State& state) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return;
  const GlobalText proxy(config.lpszProxy);
  const GlobalText bypass(config.lpszProxyBypass);
  const GlobalText script(config.lpszAutoConfigUrl);
  state.autoDetect = config.fAutoDetect != FALSE;
  if (script) state.scriptUrl = script.get();
  state.fixedList = utf8FromWide(proxy.get());
  state.bypass = utf8FromWide(bypass.get());
}

void readMachineSetting(SystemProxy::State& state) {
  // Asked only when the value is there: WinHttpGetDefaultProxyConfiguration
  // may otherwise fall back to the http_proxy variable (wine's does), which
  // the environment's rules deliberately keep from https URLs.
  if (!machineSettingStored()) return;
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetDefaultProxyConfiguration(&info)) return;
  const GlobalText proxy(info.lpszProxy);
  const GlobalText bypass(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !proxy) return;
  state.machineList = utf8FromWide(proxy.get());
  state.machineBypass = utf8FromWide(bypass.get());
}

// What the proxy auto-configuration (a PAC script, or one found by automatic
// detection) decided for a URL: a proxy, or a direct connection.
struct AutoConfigDecision {
  std::optional<ProxySetting> proxy;  // nothing: go direct
};

// One question to WinHTTP's proxy resolution, complete in itself so that a
// worker can go on asking it after the run stopped waiting.
struct AutoConfigQuestion {
  std::string url;
  std::wstring scriptUrl;
  bool autoDetect = false;
};

// Nothing when no decision could be had: no script found, a script that
// cannot be fetched or fails, or a URL the resolver refuses.
std::optional<AutoConfigDecision> askWinHttp(HINTERNET session,
                                             const AutoConfigQuestion& question) {
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (!question.scriptUrl.empty()) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = question.scriptUrl.c_str();
  }
  if (question.autoDetect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  options.fAutoLogonIfChallenged = TRUE;  // a script behind a login, as the user
  WINHTTP_PROXY_INFO info{};
  const std::wstring wideUrl = wideFromUtf8(question.url);
  if (!WinHttpGetProxyForUrl(session, wideUrl.c_str(), &options, &info)) return std::nullopt;
  const GlobalText proxy(info.lpszProxy);
  const GlobalText bypass(info.lpszProxyBypass);
  AutoConfigDecision decision;
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !proxy) return decision;
  if (bypassesProxy(utf8FromWide(bypass.get()), question.url)) return decision;
  ProxySetting setting;
  setting.proxy = firstProxyOf(utf8FromWide(proxy.get()));
  if (setting.proxy.empty()) return decision;
  setting.source = "the Windows proxy auto-configuration";
  decision.proxy = setting;
  return decision;
}

// Asks on a worker thread and waits no longer than the deadline; nothing
// when the answer did not come in time. The worker is left to finish alone
// (or to end with the process): it owns all it uses.
std::optional<AutoConfigDecision> autoConfiguredProxyFor(SystemProxy::State& state,
                                                         const std::string& url) {
  if (!state.session) {
    HINTERNET handle = WinHttpOpen(L"accbridge", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!handle) return std::nullopt;
    state.session = SharedSession(handle, InternetCloser{});
    WinHttpSetTimeouts(handle, kScriptStepTimeoutMs, kScriptStepTimeoutMs, kScriptStepTimeoutMs,
                       kScriptStepTimeoutMs);
  }
  std::promise<std::optional<AutoConfigDecision>> promise;
  std::future<std::optional<AutoConfigDecision>> answer = promise.get_future();
  try {
    std::thread([session = state.session,
                 question = AutoConfigQuestion{url, state.scriptUrl, state.autoDetect},
                 promise = std::move(promise)]() mutable {
      try {
        promise.set_value(askWinHttp(session.get(), question));
      } catch (...) {
        promise.set_exception(std::current_exception());
      }
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to ask on: as if no script answered
  }
  if (answer.wait_for(kAutoConfigDeadline) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace

std::optional<ProxySetting> SystemProxy::settingFor(const std::string& url) {
  State& state = *state_;
  if (!state.read) {
    state.read = true;
    readUserSettings(state);
    readMachineSetting(state);
  }
  // A script or automatic detection decides first, as Windows lets them;
  // when neither gives an answer, the fixed proxy below serves, if any.
  if ((state.autoDetect || !state.scriptUrl.empty()) && !state.autoConfigGaveUp) {
    if (auto decision = autoConfiguredProxyFor(state, url)) return decision->proxy;
    state.autoConfigGaveUp = true;
  }
  if (!state.fixedList.empty()) {
    return fixedProxyFor(state.fixedList, state.bypass, url, "the Windows proxy settings",
                         state.warning, state.warned);
  }
  // The machine-wide setting serves only a user whose own settings name no
  // proxy at all, as it does for the system's services.
  if (!state.machineList.empty()) {
    return fixedProxyFor(state.machineList, state.machineBypass, url,
                         "the Windows machine-wide proxy setting", state.warning, state.warned);
  }
  return std::nullopt;
}

std::optional<std::string> SystemProxy::takeWarning() {
  std::optional<std::string> warning;
  warning.swap(state_->warning);
  return warning;
}

}  // namespace accbridge::platform
