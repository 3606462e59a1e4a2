/*
 * Encodes a value byte by byte: unreserved characters are copied, every other byte becomes '%' and
 * two upper-case hex digits. The two public functions share one loop; only a path segment of one
 * or two dots is handled apart, since a dot is unreserved and the loop would leave it.
 */
#include "text/url_encoding.h"

namespace accbridge::text {

namespace {

bool isUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void appendEncoded(std::string& out, char c) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  // Made unsigned before the shift, so both indexes stay within 0 to 15: byte 0xC4 gives "%C4",
  // where a negative char would index outside kHex.
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0f];
}

std::string encodeOutsideUnreserved(std::string_view value) {
  std::string encoded;
  encoded.reserve(value.size());
  for (const char c : value) {
    if (isUnreserved(c)) {
      encoded += c;
    } else {
      appendEncoded(encoded, c);
    }
  }
  return encoded;
}

}  // namespace

std::string encodePathSegment(std::string_view value) {
  if (value == "." || value == "..") {
    std::string encoded;
    for (const char c : value) appendEncoded(encoded, c);
    return encoded;
  }
  return encodeOutsideUnreserved(value);
}

std::string encodeQueryValue(std::string_view value) { return encodeOutsideUnreserved(value); }

}  // namespace accbridge::text
