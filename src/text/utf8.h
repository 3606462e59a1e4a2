#pragma once

// The one UTF-8 decoder of the program. Strict: no overlong forms, no UTF-16
// surrogates, nothing above U+10FFFF, no sequence cut short.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace accbridge::text {

struct Utf8Sequence {
  char32_t codePoint;
  std::size_t length;  // 1 to 4 bytes
};

// The sequence that starts at `offset`, or nothing when the bytes there do not
// start a valid one; then `invalidLength`, when given, receives the length of
// the maximal invalid subpart (the bytes a lenient decoder replaces by one
// U+FFFD). `offset` must be inside `bytes`.
std::optional<Utf8Sequence> decodeUtf8At(std::string_view bytes, std::size_t offset,
                                         std::size_t* invalidLength = nullptr);

bool isValidUtf8(std::string_view bytes);

// Replaces every maximal invalid subpart by U+FFFD, so that the result is
// always valid UTF-8.
std::string toValidUtf8(std::string_view bytes);

}  // namespace accbridge::text
