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

// Valid UTF-8 kept as it is; every byte outside a valid sequence read as the
// Latin-1 character of its value. For a library's text that may hold UTF-16
// narrowed byte by byte (what "C" locale conversions on Windows give), where
// U+FFFD would lose letters that can be had back.
std::string toUtf8ReadingStrayBytesAsLatin1(std::string_view bytes);

// toValidUtf8 over bytes that arrive in pieces: the pieces' results joined
// are exactly toValidUtf8 of the whole. A sequence cut by the end of a piece
// waits for the next one.
class Utf8Repair {
 public:
  // Appends the repaired form of the bytes, up to a sequence that may go on.
  void feed(std::string_view bytes, std::string& out);
  // The bytes have ended: appends the repaired form of what is left.
  void finish(std::string& out);

 private:
  void repair(std::string_view bytes, std::string& out);
  std::string carry_;  // at most three bytes of a sequence that may go on
};

}  // namespace accbridge::text
