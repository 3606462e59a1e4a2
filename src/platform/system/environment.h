#pragma once

#include <optional>
#include <string>

namespace accbridge::platform {

// The value of an environment variable, or nothing when it is unset or empty.
std::optional<std::string> environmentValue(const char* name);

}  // namespace accbridge::platform
