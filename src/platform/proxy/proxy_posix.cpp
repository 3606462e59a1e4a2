#include "platform/proxy/proxy.h"

namespace accbridge::platform {

// On POSIX systems the environment is the system's proxy configuration.
struct SystemProxy::State {};

SystemProxy::SystemProxy() = default;
SystemProxy::~SystemProxy() = default;

std::optional<ProxySetting> SystemProxy::settingFor(const std::string& /*url*/) {
  return std::nullopt;
}

std::optional<std::string> SystemProxy::takeWarning() { return std::nullopt; }

}  // namespace accbridge::platform
