#pragma once

// Which proxy, if any, a request goes through. The environment's variables
// come first; where the platform keeps settings of its own (Windows' per-user
// and machine-wide settings), they serve when the environment names no proxy.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace accbridge::platform {

// A proxy setting that cannot be used. The text names the setting, never its
// value: a proxy address may hold a password.
class ProxySettingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A proxy as libcurl is given it: the address without credentials, which
// travel apart so that no text libcurl writes can quote them.
struct ProxyRoute {
  std::string address;   // scheme://host[:port]
  std::string username;  // decoded; empty when the setting names none
  std::string password;  // decoded
  std::string noProxy;   // hosts that go direct, as libcurl's comma-separated list
  std::string source;    // where the setting came from, e.g. "https_proxy"
};

// A setting as the environment or the system gives it, not yet checked.
struct ProxySetting {
  std::string proxy;    // "host:port", or scheme-qualified, maybe with credentials
  std::string noProxy;  // hosts that go direct, comma-separated, as libcurl reads them
  std::string source;
};
// The system's settings carry no noProxy: their bypass lists are read by
// their own rules (proxy_bypass.h), and a URL they exempt gets no setting.

// The environment's setting for `url`. Statement links may use plain http
// and must leave an office network the same way as https calls do, so an
// http URL falls back to the https variables when http_proxy is not set.
std::optional<ProxySetting> environmentProxyFor(const std::string& url);

// The system's own settings where the platform keeps them apart from the
// environment (Windows' per-user settings, then the machine-wide one);
// nothing elsewhere. They are read once a run, and a proxy auto-configuration
// that gave no answer, or none in time, is not asked again in the same run:
// statement runs make many requests.
class SystemProxy {
 public:
  SystemProxy();
  ~SystemProxy();
  SystemProxy(const SystemProxy&) = delete;
  SystemProxy& operator=(const SystemProxy&) = delete;

  std::optional<ProxySetting> settingFor(const std::string& url);

  // What settingFor found since the last call and could not use (a proxy
  // list that names nothing for a URL's scheme), for the user to be told
  // before the request goes direct; each setting is told of once a run.
  std::optional<std::string> takeWarning();

  // What the platform keeps between requests; defined by the platform's file.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Chooses each request's proxy: the environment first, then the system.
class ProxyResolver {
 public:
  // The proxy for `url`, or nothing for a direct connection. Throws
  // ProxySettingError when the setting in force is not a usable address.
  std::optional<ProxyRoute> proxyFor(const std::string& url);

  // What the last proxyFor found unusable in the settings and went direct
  // for; nothing when there is nothing new to tell.
  std::optional<std::string> takeWarning() { return system_.takeWarning(); }

 private:
  SystemProxy system_;
};

// Turns a setting into a route; throws ProxySettingError.
ProxyRoute routeFrom(const ProxySetting& setting);

// libcurl's no-proxy list from the forms people write: IPv6 addresses in
// brackets ("[::1]", "[::1]:8080", "[fd00::]/8") lose the brackets, which
// libcurl does not expect, and a port after them, which it does not use.
std::string normalisedNoProxy(const std::string& list);

}  // namespace accbridge::platform
