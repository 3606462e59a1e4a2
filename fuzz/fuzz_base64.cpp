// The pieces that save an invoice's embedded files: the base64 decoder, the
// type a file is saved as and the name it is saved under.
//
// Input: a byte choosing the size limit (and, in its high bit, a body mapped
// onto the characters of base64 for the decoder), a byte choosing the name budget
// (16 to 255 UTF-16 units), a byte choosing the attachment's position, then
// the body. The body is decoded as base64 and must give what a plain decoder
// written here gives, or fail alike; encoded here and wrapped, it must decode
// to itself. Split at its first two NUL bytes into a name hint, a declared
// type and a content, it gives a saved name that must be one Windows keeps as
// given: within the budget, with no refused character, no device, no
// trailing dot or space, and a document extension; so must its variants.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/parser/attachment_name.h"
#include "api/parser/attachment_type.h"
#include "support/fuzz_support.h"
#include "text/base64.h"
#include "text/utf8.h"

using namespace accbridge;
using accbridge::fuzz::fail;
using accbridge::fuzz::printable;

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 as its definition reads: white space removed, groups of
// four, padding only at the very end, unused bits zero.
std::optional<std::string> plainDecode(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') digits += c;
  }
  if (digits.empty() || digits.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && digits[digits.size() - 1 - padding] == '=') ++padding;
  digits.resize(digits.size() - padding);
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : digits) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>(bits >> count & 0xFF);
      bits &= (1U << count) - 1;
    }
  }
  if (bits != 0) return std::nullopt;
  return bytes;
}

std::string plainEncode(std::string_view bytes) {
  std::string text;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : bytes) {
    bits = bits << 8 | static_cast<unsigned char>(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      text += kAlphabet[bits >> count & 0x3F];
    }
  }
  if (count > 0) text += kAlphabet[bits << (6 - count) & 0x3F];
  while (text.size() % 4 != 0) text += '=';
  return text;
}

// White space after every `every` characters, padding included.
std::string wrapped(std::string_view text, std::size_t every, std::string_view space) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); i += every) {
    lines += text.substr(i, every);
    lines += space;
  }
  return lines;
}

void checkDecoding(std::string_view body, std::size_t limit) {
  const text::Base64Decoded decoded = text::decodeBase64Strict(body, limit);
  const std::optional<std::string> expected = plainDecode(body);
  const bool tooLarge = decoded.failure.rfind("the embedded file is larger than", 0) == 0;
  if (!expected) {
    if (decoded.failure.empty() || tooLarge) fail("base64 accepted", printable(body));
  } else if (expected->size() > limit) {
    if (!tooLarge) fail("base64 over the limit not refused as such", decoded.failure);
  } else if (!decoded.failure.empty()) {
    fail("base64 refused", decoded.failure + " for " + printable(body));
  } else if (decoded.bytes != *expected) {
    fail("base64 decoded other bytes", printable(body));
  }
  if (!decoded.failure.empty() && !decoded.bytes.empty()) fail("bytes with a failure");
}

void checkRoundTrip(std::string_view body, std::uint8_t choice) {
  static constexpr std::string_view kSpaces[] = {"\r\n", "\n", " ", "\t", "\r\n\t\t"};
  const std::string text = wrapped(plainEncode(body), 1 + choice % 80, kSpaces[choice % 5]);
  const text::Base64Decoded decoded = text::decodeBase64Strict(text, body.size());
  if (body.empty()) {
    if (decoded.failure != "the embedded file is empty") fail("empty file not refused");
  } else if (!decoded.failure.empty() || decoded.bytes != body) {
    fail("base64 round trip", decoded.failure + " for " + printable(text));
  }
}

// Windows' device names, written out once more: with an extension or spaces
// before it, they open the device instead of a file.
bool isDevice(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!base.empty() && base.front() == ' ') base.erase(0, 1);
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<std::string> devices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* port : {"COM", "LPT"}) {
    for (const char* number :
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
      devices.push_back(std::string(port) + number);
    }
  }
  return std::find(devices.begin(), devices.end(), base) != devices.end();
}

constexpr std::array<std::string_view, 13> kDocumentExtensions = {
    ".pdf", ".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff",
    ".csv", ".txt", ".xml", ".xlsx", ".ods", ".bin"};

bool isDocumentExtension(std::string_view extension) {
  return std::find(kDocumentExtensions.begin(), kDocumentExtensions.end(), extension) !=
         kDocumentExtensions.end();
}

void checkName(std::string_view name, std::size_t maxUnits, std::string_view what) {
  const std::string shown = std::string(what) + ": " + printable(name);
  if (name.empty()) fail("empty name", shown);
  if (!text::isValidUtf8(name)) fail("name not UTF-8", shown);
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      fail("name with a refused character", shown);
    }
  }
  if (name.back() == '.' || name.back() == ' ') fail("name ending in a dot or space", shown);
  if (parser::utf16Units(name) > maxUnits) fail("name over the budget", shown);
  if (isDevice(name)) fail("device name", shown);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || !isDocumentExtension(name.substr(dot))) {
    fail("name without a document extension", shown);
  }
}

void checkNames(std::string_view body, std::size_t maxUnits, std::size_t position) {
  const std::size_t first = std::min(body.find('\0'), body.size());
  const std::string_view hint = body.substr(0, first);
  const std::string_view rest = body.substr(std::min(first + 1, body.size()));
  const std::size_t second = std::min(rest.find('\0'), rest.size());
  const std::string_view mimeCode = rest.substr(0, second);
  const std::string_view content = rest.substr(std::min(second + 1, rest.size()));

  const parser::AttachmentType type = parser::attachmentType(mimeCode, content);
  if (!isDocumentExtension(type.extension) || type.extension == ".jpeg" ||
      type.extension == ".tiff") {
    fail("type with another extension", type.extension);
  }
  const std::string name = parser::attachmentFileName(hint, type.extension, position, maxUnits);
  checkName(name, maxUnits, "name");
  if (!parser::isSpellingOf(name.substr(name.rfind('.')), type.extension)) {
    fail("name without the chosen extension", name + " " + type.extension);
  }
  const std::string variant =
      parser::distinctFileName(name, 2 + static_cast<unsigned>(position % 98), maxUnits);
  checkName(variant, maxUnits, "variant");
  const std::string extension = name.substr(name.rfind('.'));
  if (variant.size() < extension.size() ||
      variant.compare(variant.size() - extension.size(), extension.size(), extension) != 0) {
    fail("variant with another extension", variant);
  }
  // Keys fold case once and for all, ASCII letters included.
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string key = parser::nameKey(name);
  if (parser::nameKey(key) != key || parser::nameKey(upper) != key) fail("key", name);
}

// The body with every byte mapped onto base64's own characters and white
// space, so that most inputs get past the alphabet to the rules of padding,
// length and unused bits.
std::string inAlphabet(std::string_view body) {
  static constexpr std::string_view kCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \r\n\t";
  std::string text;
  for (const char c : body) text += kCharacters[static_cast<unsigned char>(c) % kCharacters.size()];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool mapped = (data[0] & 0x80) != 0;
  const std::size_t limitChoice = data[0] & 0x7F;
  const std::size_t maxUnits = 16 + data[1] % 240;
  const std::size_t position = 1 + data[2];
  const std::string_view body = fuzz::asText(data + 3, size - 3);
  // Small limits, to reach the refusal of files over them; else no limit.
  const std::size_t limit = limitChoice < 64 ? limitChoice : std::size_t{1} << 20;
  checkDecoding(mapped ? inAlphabet(body) : std::string(body), limit);
  checkRoundTrip(body, data[1]);
  checkNames(body, maxUnits, position);
  return 0;
}
