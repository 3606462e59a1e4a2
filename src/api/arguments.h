#pragma once

// The argument vector and the one rule for reading flags from it: a flag is an
// element equal to it (whole element, case included); its value is the element
// after its first occurrence, taken unchanged; a flag that is absent or last
// has no value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace accbridge {

using Arguments = std::vector<std::string>;

inline bool hasFlag(const Arguments& args, std::string_view flag) {
  for (const std::string& element : args) {
    if (element == flag) return true;
  }
  return false;
}

inline std::optional<std::string> flagValue(const Arguments& args, std::string_view flag) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == flag) {
      if (i + 1 < args.size()) return args[i + 1];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace accbridge
