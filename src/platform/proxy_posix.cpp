#include "platform/proxy.h"

namespace accbridge::platform {

// On POSIX systems the environment is the system's proxy configuration.
std::optional<ProxySetting> systemProxyFor(const std::string& /*url*/) { return std::nullopt; }

}  // namespace accbridge::platform
