#include "api/parser/checks/code_lists.h"

#include <algorithm>
#include <optional>
#include <string>

#include "text/ascii.h"
#include "text/utf8.h"

namespace accbridge::parser::checks {
namespace {

constexpr std::string_view kXmlSpaces = " \t\n\r";

bool isXmlSpace(char c) { return kXmlSpaces.find(c) != std::string_view::npos; }

// The value as one token: trimmed, or nothing when it is empty or has white
// space inside.
std::optional<std::string_view> singleToken(std::string_view value) {
  value = text::trimAscii(value, kXmlSpaces);
  if (value.empty() || std::any_of(value.begin(), value.end(), isXmlSpace)) return std::nullopt;
  return value;
}

bool inList(CodeList list, std::string_view token) {
  const CodeSpan codes = codesOf(list);
  return std::binary_search(codes.begin, codes.end, token);
}

// The ASCII spelling of a non-ASCII letter's upper case, for the letters
// whose upper case is all ASCII; nothing for every other letter, which can
// then be part of no code.
std::optional<std::string_view> asciiUpperCaseOf(char32_t letter) {
  switch (letter) {
    case U'\u00DF':
      return "SS";  // sharp s
    case U'\u0131':
      return "I";  // dotless i
    case U'\u017F':
      return "S";  // long s
    case U'\uFB00':
      return "FF";  // the Latin ligatures
    case U'\uFB01':
      return "FI";
    case U'\uFB02':
      return "FL";
    case U'\uFB03':
      return "FFI";
    case U'\uFB04':
      return "FFL";
    case U'\uFB05':
      return "ST";
    case U'\uFB06':
      return "ST";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> upperCased(std::string_view token) {
  std::string upper;
  upper.reserve(token.size());
  for (std::size_t at = 0; at < token.size();) {
    const char c = token[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      ++at;
      continue;
    }
    const std::optional<text::Utf8Sequence> letter = text::decodeUtf8At(token, at);
    if (!letter) return std::nullopt;
    const std::optional<std::string_view> ascii = asciiUpperCaseOf(letter->codePoint);
    if (!ascii) return std::nullopt;
    upper += *ascii;
    at += letter->length;
  }
  return upper;
}

}  // namespace

bool listsCode(CodeList list, std::string_view value) {
  const std::optional<std::string_view> token = singleToken(value);
  return token && inList(list, *token);
}

bool listsCodeUpperCased(CodeList list, std::string_view value) {
  const std::optional<std::string_view> token = singleToken(value);
  if (!token) return false;
  const std::optional<std::string> upper = upperCased(*token);
  return upper && inList(list, *upper);
}

}  // namespace accbridge::parser::checks
