#include "api/parser/checks/code_lists.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace accbridge::parser::checks {
namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value as one token: trimmed, or nothing when it is empty or has white
// space inside. Most values are a bare code: the ends are looked at first.
std::optional<std::string_view> singleToken(std::string_view value) {
  std::size_t first = 0;
  std::size_t last = value.size();
  while (first < last && isXmlSpace(value[first])) ++first;
  while (last > first && isXmlSpace(value[last - 1])) --last;
  if (first == last) return std::nullopt;
  for (std::size_t i = first + 1; i + 1 < last; ++i) {
    if (isXmlSpace(value[i])) return std::nullopt;
  }
  return value.substr(first, last - first);
}

// A code of up to eight bytes read as one number, its first byte the most
// significant and the bytes after it zero: no code and no XML text holds a
// zero byte, so no two codes give one number, and no code gives 0.
constexpr std::size_t kPackedBytes = sizeof(std::uint64_t);

std::uint64_t packed(std::string_view code) {
  if (code.empty()) return 0;
  std::uint64_t number = 0;
  for (const char c : code) number = number << 8 | static_cast<unsigned char>(c);
  return number << 8 * (kPackedBytes - code.size());
}

// A list's codes of up to eight bytes as numbers in an open-addressing
// table: most codes are of two or three letters, and a value is looked for
// among hundreds of them for every amount and every line of an invoice,
// where one probe of a number beats a search among strings.
class PackedList {
 public:
  explicit PackedList(CodeList list) {
    const CodeSpan codes = codesOf(list);
    std::size_t count = 0;
    for (const std::string_view* code = codes.begin; code != codes.end; ++code) {
      if (code->size() > kPackedBytes) {
        longCodes_ = true;
      } else {
        ++count;
      }
    }
    // At most half full: short probes.
    while ((std::size_t{1} << bits_) < 2 * count) ++bits_;
    slots_.assign(std::size_t{1} << bits_, 0);
    for (const std::string_view* code = codes.begin; code != codes.end; ++code) {
      if (code->size() > kPackedBytes) continue;
      const std::uint64_t number = packed(*code);
      std::size_t slot = slotOf(number);
      while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = number;
    }
  }

  bool contains(std::uint64_t number) const {
    for (std::size_t slot = slotOf(number);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot] == number) return true;
      if (slots_[slot] == 0) return false;
    }
  }
  bool longCodes() const { return longCodes_; }

 private:
  std::size_t slotOf(std::uint64_t number) const {
    return static_cast<std::size_t>((number * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
  }

  unsigned bits_ = 1;
  std::vector<std::uint64_t> slots_;
  bool longCodes_ = false;  // some codes are longer, looked for as strings
};

// Every list, packed once per process when first looked in.
template <std::size_t... lists>
std::array<PackedList, sizeof...(lists)> packAll(std::index_sequence<lists...>) {
  return {PackedList(static_cast<CodeList>(lists))...};
}

const PackedList& packedListOf(CodeList list) {
  static const auto kPacked =
      packAll(std::make_index_sequence<static_cast<std::size_t>(codeListCount)>());
  return kPacked[static_cast<std::size_t>(list)];
}

bool inList(CodeList list, std::string_view token) {
  const PackedList& packedCodes = packedListOf(list);
  if (token.size() > kPackedBytes) {
    if (!packedCodes.longCodes()) return false;
    const CodeSpan codes = codesOf(list);
    return std::binary_search(codes.begin, codes.end, token);
  }
  return packedCodes.contains(packed(token));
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
  // Most values are a bare code of a few letters, with no white space to
  // trim: packed and looked up at once.
  if (!value.empty() && value.size() <= kPackedBytes &&
      std::none_of(value.begin(), value.end(), isXmlSpace)) {
    return packedListOf(list).contains(packed(value));
  }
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
