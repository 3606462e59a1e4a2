#include "text/utf8.h"

namespace accbridge::text {

std::optional<Utf8Sequence> decodeUtf8At(std::string_view bytes, std::size_t offset,
                                         std::size_t* invalidLength) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  std::size_t bad = 1;
  const auto invalid = [&]() -> std::optional<Utf8Sequence> {
    if (invalidLength != nullptr) *invalidLength = bad;
    return std::nullopt;
  };
  const unsigned char lead = byte(offset);
  if (lead < 0x80) return Utf8Sequence{lead, 1};
  std::size_t length = 0;
  char32_t codePoint = 0;
  // The second byte's range excludes overlong forms, surrogates and values
  // above U+10FFFF; later bytes are any continuation byte.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0FU;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07U;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return invalid();
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (offset + k >= bytes.size()) return invalid();
    const unsigned char next = byte(offset + k);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return invalid();
    codePoint = (codePoint << 6) | (next & 0x3FU);
    bad = k + 1;
  }
  return Utf8Sequence{codePoint, length};
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto sequence = decodeUtf8At(bytes, i);
    if (!sequence) return false;
    i += sequence->length;
  }
  return true;
}

std::string toValidUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string result;
  result.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 1;
    if (const auto sequence = decodeUtf8At(bytes, i, &bad)) {
      result.append(bytes, i, sequence->length);
      i += sequence->length;
    } else {
      result += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return result;
}

}  // namespace accbridge::text
