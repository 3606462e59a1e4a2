/*
 * Checks and repairs UTF-8 with one shared step, which measures the sequence at a position or
 * reports how many bytes there are bad. isValidUtf8 stops at the first bad sequence. toValidUtf8
 * calls it first and copies valid text whole; otherwise it walks the text again, replacing as it
 * goes.
 */
#include "platform/utf8.h"

#include <cstddef>

namespace accbridge::platform {

namespace {

// Length of the valid sequence starting at `i`, or 0 when the bytes there do
// not start one. When invalid, `badLength` is the maximal subpart to replace.
std::size_t validSequenceLength(std::string_view s, std::size_t i, std::size_t& badLength) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  badLength = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range depends on the lead: E0 80 and F0 80 would begin overlong forms,
  // so 0xA0 and 0x90 are the lowest there.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char next = byte(i + k);
    const unsigned char min = k == 1 ? low : 0x80;
    const unsigned char max = k == 1 ? high : 0xBF;
    if (next < min || next > max) return 0;
    // The bytes accepted so far are the bad part if a later one fails: E2 82 41 gives 2, so one
    // U+FFFD replaces E2 82 and 41 is read afresh.
    badLength = k + 1;
  }
  return length;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = validSequenceLength(bytes, i, bad);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string toValidUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string result;
  result.reserve(bytes.size() + 16);
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = validSequenceLength(bytes, i, bad);
    if (length == 0) {
      result += "\xEF\xBF\xBD";
      i += bad;
    } else {
      result.append(bytes, i, length);
      i += length;
    }
  }
  return result;
}

}  // namespace accbridge::platform
