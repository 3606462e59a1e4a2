#include "api/parser/checks/croatian_values.h"

#include <algorithm>
#include <cstddef>

namespace accbridge::parser::checks {
namespace {

std::size_t codePoints(std::string_view text) {
  // Every byte but a UTF-8 continuation byte starts a character.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

bool oibCheckDigitHolds(std::string_view value) {
  if (value.substr(0, 2) == "HR") value.remove_prefix(2);
  if (value.size() < 11) return false;
  int carry = 10;
  for (std::size_t i = 0; i < 11; ++i) {
    const char c = value[i];
    // Any other character is NaN to the official rule, and fails it.
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (i == 10) {
      const int check = 11 - carry;
      return (check == 10 ? 0 : check) == digit;
    }
    const int sum = (digit + carry) % 10;
    carry = ((sum == 0 ? 10 : sum) * 2) % 11;
  }
  return false;
}

std::optional<bool> plainDecimalAboveZero(std::string_view text) {
  bool digitsBefore = false;
  bool point = false;
  bool digitsAfter = false;
  bool nonZero = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      (point ? digitsAfter : digitsBefore) = true;
      nonZero = nonZero || c != '0';
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digitsBefore || (point && !digitsAfter)) return std::nullopt;
  return nonZero;
}

bool fitsCroatianNumberLimits(std::string_view value) {
  // A character is at least one byte: a value within the limits counted in
  // bytes is within them counted in characters, without counting. One of 11
  // bytes at most has at most 10 after any point.
  if (value.size() <= 11) return true;
  const std::size_t dot = value.find('.');
  const std::size_t bytesAfterDot = dot == std::string_view::npos ? 0 : value.size() - dot - 1;
  if (value.size() < 30 && bytesAfterDot <= 10) return true;
  const std::size_t decimals =
      dot == std::string_view::npos ? 0 : codePoints(value.substr(dot + 1));
  return codePoints(value) < 30 && decimals <= 10;
}

}  // namespace accbridge::parser::checks
