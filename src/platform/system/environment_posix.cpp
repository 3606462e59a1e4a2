/*
 * Copies the value out of getenv's storage, treating an unset and an empty variable alike.
 */
#include "platform/system/environment.h"

#include <cstdlib>

namespace accbridge::platform {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace accbridge::platform
