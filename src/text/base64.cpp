#include "text/base64.h"

#include <array>
#include <cstdint>
#include <utility>

namespace accbridge::text {
namespace {

// What each byte of the text is: a digit's value (0 to 63), padding, XML
// white space, or a byte that has no place in base64.
constexpr std::uint8_t kPad = 64;
constexpr std::uint8_t kSpace = 65;
constexpr std::uint8_t kInvalid = 255;

constexpr std::array<std::uint8_t, 256> makeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (auto& c : classes) c = kInvalid;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t value = 0; value < 64; ++value) {
    classes[static_cast<unsigned char>(kAlphabet[value])] = value;
  }
  classes['='] = kPad;
  for (const unsigned char space : {' ', '\t', '\r', '\n'}) classes[space] = kSpace;
  return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

std::uint8_t classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// What the counting pass learns: the digits and padding outside white space,
// and the last digit, whose unused low bits must be zero.
struct Shape {
  std::size_t digits = 0;
  std::size_t pads = 0;
  std::uint8_t lastDigit = 0;
  std::string failure;
};

std::string at(std::size_t offset) { return " at offset " + std::to_string(offset); }

Shape countDigits(std::string_view text) {
  Shape shape;
  std::size_t firstPad = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t value = classOf(text[i]);
    if (value < 64) {
      if (shape.pads != 0) {
        shape.failure = "the base64 text has '=' before its end" + at(firstPad);
        return shape;
      }
      ++shape.digits;
      shape.lastDigit = value;
    } else if (value == kPad) {
      if (shape.pads == 0) firstPad = i;
      ++shape.pads;
    } else if (value == kInvalid) {
      shape.failure = "the base64 text has a character outside its alphabet" + at(i);
      return shape;
    }
  }
  if (shape.digits + shape.pads == 0) {
    shape.failure = "the embedded file is empty";
  } else if ((shape.digits + shape.pads) % 4 != 0) {
    shape.failure = "the base64 text is not padded to a multiple of 4 characters";
  } else if (shape.pads > 2) {
    shape.failure = "the base64 text has '=' before its end" + at(firstPad);
  } else if ((shape.pads == 1 && (shape.lastDigit & 0x03) != 0) ||
             (shape.pads == 2 && (shape.lastDigit & 0x0F) != 0)) {
    shape.failure = "the base64 text has non-zero unused bits in its last group";
  }
  return shape;
}

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * kKiB;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// The next `count` digits from `read` on, white space skipped, as one
// number of 6 * count bits; `read` ends after the last of them.
std::uint32_t gatherDigits(const char*& read, int count) {
  std::uint32_t group = 0;
  for (int taken = 0; taken < count; ++read) {
    const std::uint8_t value = classOf(*read);
    if (value < 64) {
      group = group << 6 | value;
      ++taken;
    }
  }
  return group;
}

void putGroup(std::uint32_t group, char*& write) {
  write[0] = static_cast<char>(group >> 16);
  write[1] = static_cast<char>(group >> 8);
  write[2] = static_cast<char>(group);
  write += 3;
}

// Decodes a text that countDigits accepted: every byte is a digit, padding
// or white space. Groups without white space in them, nearly all of a
// line-wrapped text, take the direct road.
void decodeChecked(std::string_view text, std::size_t digits, std::string& out) {
  const int lastDigits = static_cast<int>(digits % 4);
  out.resize(digits / 4 * 3 + (lastDigits == 0 ? 0 : lastDigits - 1));
  char* write = out.data();
  const char* read = text.data();
  const char* const end = read + text.size();
  for (std::size_t group = 0; group < digits / 4; ++group) {
    if (end - read >= 4) {
      const std::uint32_t a = classOf(read[0]);
      const std::uint32_t b = classOf(read[1]);
      const std::uint32_t c = classOf(read[2]);
      const std::uint32_t d = classOf(read[3]);
      if ((a | b | c | d) < 64) {
        putGroup(a << 18 | b << 12 | c << 6 | d, write);
        read += 4;
        continue;
      }
    }
    putGroup(gatherDigits(read, 4), write);
  }
  // The last group's two or three digits before its padding.
  if (lastDigits == 0) return;
  const std::uint32_t last = gatherDigits(read, lastDigits);
  write[0] = static_cast<char>(last >> (6 * lastDigits - 8));
  if (lastDigits == 3) write[1] = static_cast<char>(last >> 2);
}

}  // namespace

Base64Decoded decodeBase64Strict(std::string_view text, std::size_t maxBytes) {
  Base64Decoded result;
  Shape shape = countDigits(text);
  if (!shape.failure.empty()) {
    result.failure = std::move(shape.failure);
    return result;
  }
  // Counted before anything is allocated, so that an oversized file costs
  // only the reading of its text.
  const std::size_t size = (shape.digits + shape.pads) / 4 * 3 - shape.pads;
  if (size > maxBytes) {
    result.failure = "the embedded file is larger than " + sizeText(maxBytes);
    return result;
  }
  decodeChecked(text, shape.digits, result.bytes);
  return result;
}

}  // namespace accbridge::text
