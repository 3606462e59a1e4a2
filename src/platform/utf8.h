#pragma once

#include <string>
#include <string_view>

namespace accbridge::platform {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Replaces every maximal invalid subsequence by U+FFFD, the way a lenient
// decoder does, so that the result is always valid UTF-8.
std::string toValidUtf8(std::string_view bytes);

}  // namespace accbridge::platform
