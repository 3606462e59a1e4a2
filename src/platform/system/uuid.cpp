/*
 * Draws 16 random bytes, overwrites the version and variant bits, and formats the result as hex.
 */
#include "platform/system/uuid.h"

namespace accbridge::platform {

std::string uuidV4Text(UuidBytes bytes) {
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes precede bytes 4, 6, 8 and 10: 32 digits and 4 dashes fill the 36 characters reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string newUuidV4() {
  UuidBytes bytes{};
  secureRandomBytes(bytes.data(), bytes.size());
  return uuidV4Text(bytes);
}

}  // namespace accbridge::platform
