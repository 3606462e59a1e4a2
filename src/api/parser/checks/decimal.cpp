#include "api/parser/checks/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace accbridge::parser::checks {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// XML white space, which a cast to a number ignores around the value.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A mantissa's parts: its sign and its digits with the point taken out.
struct Mantissa {
  bool negative = false;
  std::string_view integer;
  std::string_view fraction;
};

// [+-]? (digits ('.' digits?)? | '.' digits); the rest of the text after it is
// left in `text`.
std::optional<Mantissa> readMantissa(std::string_view& text) {
  Mantissa mantissa;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    mantissa.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t at = 0;
  while (at < text.size() && isDigit(text[at])) ++at;
  mantissa.integer = text.substr(0, at);
  text.remove_prefix(at);
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    at = 0;
    while (at < text.size() && isDigit(text[at])) ++at;
    mantissa.fraction = text.substr(0, at);
    text.remove_prefix(at);
  }
  if (mantissa.integer.empty() && mantissa.fraction.empty()) return std::nullopt;
  return mantissa;
}

// The exponent after 'e' or 'E'; nothing when it is malformed. A huge
// exponent is kept as a huge value (capped), which then puts the number out
// of range, rather than wrapping around.
std::optional<std::int64_t> readExponent(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t{1} << 40);
  }
  return negative ? -value : value;
}

// Digits and scale from a mantissa and an exponent; nothing when the number
// is out of range. Leading and trailing zeros are skipped before anything is
// copied, so a long run of them costs one scan.
std::optional<Decimal> fromParts(const Mantissa& mantissa, std::int64_t exponent,
                                 Decimal (*make)(bool, std::string, std::int64_t)) {
  std::string_view integer = mantissa.integer;
  std::string_view fraction = mantissa.fraction;
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::int64_t scale = static_cast<std::int64_t>(fraction.size()) - exponent;
  if (integer.empty()) {
    // 0.000123: the zeros after the point are not significant digits.
    std::size_t zeros = 0;
    while (zeros < fraction.size() && fraction[zeros] == '0') ++zeros;
    fraction.remove_prefix(zeros);
    if (fraction.empty()) return make(false, std::string(), 0);
  } else if (fraction.empty()) {
    std::size_t zeros = 0;
    while (zeros < integer.size() && integer[integer.size() - 1 - zeros] == '0') ++zeros;
    integer.remove_suffix(zeros);
    scale -= static_cast<std::int64_t>(zeros);
  }
  const auto significant = static_cast<std::int64_t>(integer.size() + fraction.size());
  // The places from the first significant digit to the point or the last
  // digit, whichever is further.
  const std::int64_t span = std::max(significant, std::max(scale, significant - scale));
  if (span > Decimal::kMostDigits) return std::nullopt;
  std::string digits;
  digits.reserve(static_cast<std::size_t>(significant));
  digits.append(integer);
  digits.append(fraction);
  return make(mantissa.negative, std::move(digits), scale);
}

// |a| + |b| and |a| - |b| (|a| >= |b|) over digit strings of equal length.
std::string addDigits(const std::string& a, const std::string& b) {
  std::string sum(a.size() + 1, '0');
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    const int digit = (a[i] - '0') + (b[i] - '0') + carry;
    sum[i + 1] = static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  sum[0] = static_cast<char>('0' + carry);
  return sum;
}

std::string subtractDigits(const std::string& a, const std::string& b) {
  std::string difference(a.size(), '0');
  int borrow = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    int digit = (a[i] - '0') - (b[i] - '0') - borrow;
    borrow = digit < 0 ? 1 : 0;
    if (digit < 0) digit += 10;
    difference[i] = static_cast<char>('0' + digit);
  }
  return difference;
}

// Digits that, aligned, take at most this many places are added as one
// 64-bit integer: every amount, rate and quantity of an ordinary invoice.
constexpr std::int64_t kIntegerDigits = 18;

std::uint64_t integerOf(const std::string& digits, std::int64_t zeros) {
  std::uint64_t value = 0;
  for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  for (std::int64_t i = 0; i < zeros; ++i) value *= 10;
  return value;
}

std::string digitsOf(std::uint64_t value) {
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string(at, end);
}

}  // namespace

Decimal Decimal::normalized(bool negative, std::string digits, std::int64_t scale) {
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  std::size_t trail = 0;
  while (trail < digits.size() && digits[digits.size() - 1 - trail] == '0') ++trail;
  digits.resize(digits.size() - trail);
  scale -= static_cast<std::int64_t>(trail);
  Decimal result;
  if (digits.empty()) return result;
  result.negative_ = negative;
  result.digits_ = std::move(digits);
  result.scale_ = scale;
  return result;
}

Decimal Decimal::fromInteger(std::int64_t value) {
  const bool negative = value < 0;
  // Through unsigned arithmetic so that the smallest value negates safely.
  std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return normalized(negative, std::move(digits), 0);
}

namespace {

// [+-]? digits with at most one point, at least one digit, and at most
// kShort characters in all: far within kMostDigits.
constexpr std::size_t kShort = 40;
struct ShortNumber {
  bool negative = false;
  char digits[kShort];
  std::size_t count = 0;
  std::int64_t scale = 0;  // digits after the point
};

bool scanShort(std::string_view text, ShortNumber& number) {
  if (text.empty() || text.size() > kShort) return false;
  std::size_t at = 0;
  number.negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') at = 1;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
    } else if (isDigit(c)) {
      number.digits[number.count++] = c;
      if (point) ++number.scale;
    } else {
      return false;
    }
  }
  return number.count > 0;
}

}  // namespace

bool Decimal::readShort(std::string_view text, Decimal& out) {
  ShortNumber number;
  if (!scanShort(text, number)) return false;
  std::size_t lead = 0;
  while (lead < number.count && number.digits[lead] == '0') ++lead;
  std::size_t end = number.count;
  while (end > lead && number.digits[end - 1] == '0') --end;
  out = Decimal();
  if (lead == end) return true;
  out.negative_ = number.negative;
  out.digits_.assign(number.digits + lead, end - lead);
  out.scale_ = number.scale - static_cast<std::int64_t>(number.count - end);
  return true;
}

std::optional<int> Decimal::signOfShort(std::string_view text) {
  ShortNumber number;
  if (!scanShort(text, number)) return std::nullopt;
  for (std::size_t i = 0; i < number.count; ++i) {
    if (number.digits[i] != '0') return number.negative ? -1 : 1;
  }
  return 0;
}

std::optional<double> Decimal::nearDouble() const {
  constexpr std::int64_t kPlaces = 40;
  if (digits_.size() > static_cast<std::size_t>(kPlaces) || scale_ > kPlaces || scale_ < -kPlaces) {
    return std::nullopt;
  }
  // Each step rounds once, to within a relative 2^-53: far below 1e-12
  // after some forty of them.
  double value = 0;
  for (const char c : digits_) value = value * 10 + (c - '0');
  value = scale_ >= 0 ? value / std::pow(10.0, static_cast<double>(scale_))
                      : value * std::pow(10.0, static_cast<double>(-scale_));
  return negative_ ? -value : value;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  text = trimmed(text);
  if (Decimal value; readShort(text, value)) return value;
  const std::optional<Mantissa> mantissa = readMantissa(text);
  if (!mantissa || !text.empty()) return std::nullopt;
  return fromParts(*mantissa, 0, &Decimal::normalized);
}

std::optional<Decimal> Decimal::parseNumber(std::string_view text) {
  text = trimmed(text);
  if (Decimal value; readShort(text, value)) return value;
  const std::optional<Mantissa> mantissa = readMantissa(text);
  if (!mantissa) return std::nullopt;
  std::int64_t exponent = 0;
  if (!text.empty()) {
    if (text.front() != 'e' && text.front() != 'E') return std::nullopt;
    const std::optional<std::int64_t> read = readExponent(text.substr(1));
    if (!read) return std::nullopt;
    exponent = *read;
  }
  return fromParts(*mantissa, exponent, &Decimal::normalized);
}

std::string Decimal::alignedDigits(std::int64_t scale) const {
  std::string aligned = digits_;
  aligned.append(static_cast<std::size_t>(scale - scale_), '0');
  return aligned;
}

Decimal Decimal::operator+(const Decimal& other) const {
  if (isZero()) return other;
  if (other.isZero()) return *this;
  const std::int64_t scale = std::max(scale_, other.scale_);
  const std::int64_t zeros = scale - scale_;
  const std::int64_t otherZeros = scale - other.scale_;
  if (static_cast<std::int64_t>(digits_.size()) + zeros <= kIntegerDigits &&
      static_cast<std::int64_t>(other.digits_.size()) + otherZeros <= kIntegerDigits) {
    // Both below 10^18 once aligned: their sum stays below 2^64.
    const std::uint64_t a = integerOf(digits_, zeros);
    const std::uint64_t b = integerOf(other.digits_, otherZeros);
    if (negative_ == other.negative_) return normalized(negative_, digitsOf(a + b), scale);
    if (a >= b) return normalized(negative_, digitsOf(a - b), scale);
    return normalized(other.negative_, digitsOf(b - a), scale);
  }
  std::string a = alignedDigits(scale);
  std::string b = other.alignedDigits(scale);
  const std::size_t width = std::max(a.size(), b.size());
  a.insert(0, width - a.size(), '0');
  b.insert(0, width - b.size(), '0');
  if (negative_ == other.negative_) return normalized(negative_, addDigits(a, b), scale);
  if (a >= b) return normalized(negative_, subtractDigits(a, b), scale);
  return normalized(other.negative_, subtractDigits(b, a), scale);
}

Decimal Decimal::operator-() const {
  Decimal result = *this;
  if (!result.isZero()) result.negative_ = !result.negative_;
  return result;
}

Decimal Decimal::operator-(const Decimal& other) const { return *this + (-other); }

Decimal Decimal::abs() const {
  Decimal result = *this;
  result.negative_ = false;
  return result;
}

Decimal Decimal::operator*(const Decimal& other) const {
  if (isZero() || other.isZero()) return Decimal();
  std::vector<std::uint32_t> product(digits_.size() + other.digits_.size(), 0);
  for (std::size_t i = digits_.size(); i-- > 0;) {
    for (std::size_t j = other.digits_.size(); j-- > 0;) {
      product[i + j + 1] +=
          static_cast<std::uint32_t>((digits_[i] - '0') * (other.digits_[j] - '0'));
    }
  }
  std::string digits(product.size(), '0');
  std::uint32_t carry = 0;
  for (std::size_t k = product.size(); k-- > 0;) {
    const std::uint32_t value = product[k] + carry;
    digits[k] = static_cast<char>('0' + value % 10);
    carry = value / 10;
  }
  return normalized(negative_ != other.negative_, std::move(digits), scale_ + other.scale_);
}

Decimal Decimal::scaledByPowerOfTen(int exponent) const {
  Decimal result = *this;
  if (!result.isZero()) result.scale_ -= exponent;
  return result;
}

Decimal Decimal::rounded() const {
  if (scale_ <= 0) return *this;
  const auto kept = static_cast<std::int64_t>(digits_.size()) - scale_;
  // The integer part, truncated towards zero, and whether what was cut off
  // is at least a half (more than a half, or exactly a half).
  std::string integer =
      kept > 0 ? digits_.substr(0, static_cast<std::size_t>(kept)) : std::string();
  const char first = kept >= 0 ? digits_[static_cast<std::size_t>(kept)] : '0';
  const bool beyondFirst = kept >= 0 && static_cast<std::size_t>(kept) + 1 < digits_.size();
  const bool aboveHalf = first > '5' || (first == '5' && beyondFirst);
  const bool exactlyHalf = first == '5' && !beyondFirst;
  Decimal truncated = normalized(negative_, integer, 0);
  // Away from zero above a half; exactly a half goes up for a positive
  // number only. Anything below a half, cut off, moves towards zero: that is
  // down for a positive and up for a negative number.
  const bool awayFromZero = aboveHalf || (exactlyHalf && !negative_);
  if (!awayFromZero) return truncated;
  return truncated + fromInteger(negative_ ? -1 : 1);
}

int Decimal::compare(const Decimal& other) const {
  const int sign = isZero() ? 0 : (negative_ ? -1 : 1);
  const int otherSign = other.isZero() ? 0 : (other.negative_ ? -1 : 1);
  if (sign != otherSign) return sign < otherSign ? -1 : 1;
  if (sign == 0) return 0;
  // Magnitudes: first by the place of the leading digit, then digit by digit.
  const std::int64_t lead = static_cast<std::int64_t>(digits_.size()) - scale_;
  const std::int64_t otherLead = static_cast<std::int64_t>(other.digits_.size()) - other.scale_;
  int magnitude = 0;
  if (lead != otherLead) {
    magnitude = lead < otherLead ? -1 : 1;
  } else {
    const int digits = digits_.compare(other.digits_);
    magnitude = digits < 0 ? -1 : (digits > 0 ? 1 : 0);
  }
  return sign > 0 ? magnitude : -magnitude;
}

std::string Decimal::toString() const {
  if (isZero()) return "0";
  std::string text = negative_ ? "-" : "";
  const auto size = static_cast<std::int64_t>(digits_.size());
  if (scale_ <= 0) {
    text += digits_;
    text.append(static_cast<std::size_t>(-scale_), '0');
  } else if (scale_ >= size) {
    text += "0.";
    text.append(static_cast<std::size_t>(scale_ - size), '0');
    text += digits_;
  } else {
    text.append(digits_, 0, static_cast<std::size_t>(size - scale_));
    text += '.';
    text.append(digits_, static_cast<std::size_t>(size - scale_), std::string::npos);
  }
  return text;
}

}  // namespace accbridge::parser::checks
