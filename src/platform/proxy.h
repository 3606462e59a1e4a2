#pragma once

#include <optional>
#include <string>

namespace accbridge::platform {

struct ProxySettings {
  std::string proxy;    // "host:port", or scheme-qualified
  std::string noProxy;  // comma-separated hosts that go direct
};

// The system's own proxy for `url` where the platform keeps one apart from the
// environment (Windows' per-user settings). Nothing when the standard proxy
// variables are set, which libcurl then honours by itself.
std::optional<ProxySettings> systemProxyFor(const std::string& url);

}  // namespace accbridge::platform
