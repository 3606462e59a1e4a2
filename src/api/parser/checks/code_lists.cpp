#include "api/parser/checks/code_lists.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/ascii.h"
#include "text/utf8.h"

namespace accbridge::parser::checks {
namespace {

constexpr std::string_view kXmlSpaces = " \t\n\r";

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value as one token: trimmed, or nothing when it is empty or has white
// space inside.
std::optional<std::string_view> singleToken(std::string_view value) {
  value = text::trimAscii(value, kXmlSpaces);
  if (value.empty() || std::any_of(value.begin(), value.end(), isXmlSpace)) return std::nullopt;
  return value;
}

// A code of up to eight bytes read as one number, its first byte the most
// significant and the bytes after it zero: no code and no XML text holds a
// zero byte, so no two codes give one number, and the numbers of a list
// sorted byte-wise are sorted.
constexpr std::size_t kPackedBytes = sizeof(std::uint64_t);

std::uint64_t packed(std::string_view code) {
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < kPackedBytes; ++i) {
    number = number << 8 | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0U);
  }
  return number;
}

// A list's codes of up to eight bytes as numbers: most codes are of two or
// three letters, and a value is looked for among hundreds of them for every
// amount and every line of an invoice, where comparing numbers beats
// comparing strings.
struct PackedList {
  std::vector<std::uint64_t> numbers;
  bool longCodes = false;  // some codes are longer, looked for as strings
};

PackedList pack(CodeList list) {
  PackedList packedList;
  const CodeSpan codes = codesOf(list);
  for (const std::string_view* code = codes.begin; code != codes.end; ++code) {
    if (code->size() > kPackedBytes) {
      packedList.longCodes = true;
    } else {
      packedList.numbers.push_back(packed(*code));
    }
  }
  return packedList;
}

// Each list is packed when first looked in: a run reads a few of them.
template <CodeList list>
const PackedList& packedList() {
  static const PackedList packedCodes = pack(list);
  return packedCodes;
}

template <std::size_t... lists>
constexpr std::array<const PackedList& (*)(), sizeof...(lists)> packedLists(
    std::index_sequence<lists...>) {
  return {&packedList<static_cast<CodeList>(lists)>...};
}

bool inList(CodeList list, std::string_view token) {
  static constexpr auto kPacked =
      packedLists(std::make_index_sequence<static_cast<std::size_t>(codeListCount)>());
  const PackedList& packedCodes = kPacked[static_cast<std::size_t>(list)]();
  if (token.size() > kPackedBytes) {
    if (!packedCodes.longCodes) return false;
    const CodeSpan codes = codesOf(list);
    return std::binary_search(codes.begin, codes.end, token);
  }
  return std::binary_search(packedCodes.numbers.begin(), packedCodes.numbers.end(), packed(token));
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
