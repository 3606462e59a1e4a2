#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    // Most text is ASCII: eight bytes at a time while none has its high bit.
    std::uint64_t word = 0;
    while (i + sizeof word <= n && (std::memcpy(&word, bytes.data() + i, sizeof word),
                                    (word & 0x8080808080808080ULL) == 0)) {
      i += sizeof word;
    }
    if (i == n) break;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Two-byte letters (the Croatian ones among them) are checked here, with
    // no call; longer sequences and every fault go through decodeUtf8At.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n &&
        (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80) {
      i += 2;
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

std::string toUtf8ReadingStrayBytesAsLatin1(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string result;
  result.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size();) {
    if (const auto sequence = decodeUtf8At(bytes, i)) {
      result.append(bytes, i, sequence->length);
      i += sequence->length;
    } else {
      const auto byte = static_cast<unsigned char>(bytes[i++]);
      result += static_cast<char>(0xC0 | (byte >> 6));
      result += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return result;
}

void Utf8Repair::feed(std::string_view bytes, std::string& out) {
  if (carry_.empty()) {
    repair(bytes, out);
    return;
  }
  // The carried bytes and enough of the new ones to decide their sequence.
  const std::size_t joined = std::min<std::size_t>(bytes.size(), 4);
  std::string head = carry_;
  head.append(bytes.substr(0, joined));
  carry_.clear();
  const std::size_t before = head.size() - joined;
  std::string repairedHead;
  repair(head, repairedHead);
  out += repairedHead;
  // repair() stopped inside `head`; what it carries was taken from the new
  // bytes or is still carried: continue at the first byte not yet decided.
  const std::size_t decided = head.size() - carry_.size();
  if (decided <= before) return;  // only possible when `bytes` is short
  const std::size_t next = decided - before;
  carry_.clear();
  repair(bytes.substr(next), out);
}

void Utf8Repair::repair(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      std::size_t end = i + 1;
      while (end < n && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
      out.append(bytes, i, end - i);
      i = end;
      continue;
    }
    // A sequence is at most four bytes long: with fewer left, the next piece
    // may still complete it.
    if (n - i < 4) break;
    std::size_t bad = 1;
    if (const auto sequence = decodeUtf8At(bytes, i, &bad)) {
      out.append(bytes, i, sequence->length);
      i += sequence->length;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  carry_.assign(bytes.substr(i));
}

void Utf8Repair::finish(std::string& out) {
  out += toValidUtf8(carry_);
  carry_.clear();
}

}  // namespace accbridge::text
