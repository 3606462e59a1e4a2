#pragma once

// Exact decimal numbers for the invoice checks.
//
// The rules compare amounts the way the validators of the exchange do: as
// decimals of any precision, never as binary floating point (0.1 + 0.2 is
// 0.3 here). A number is a sign, a run of significant decimal digits and the
// count of them that stand after the decimal point.
//
// Documents are untrusted: a value may be a megabyte of digits. Reading one
// costs time linear in its length, and a number whose digits, from the first
// significant one to the last, span more than kMostDigits places is refused as
// out of range, so that no later sum or product can grow without bound.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace accbridge::parser::checks {

class Decimal {
 public:
  // More than any amount, quantity or rate of an invoice needs.
  static constexpr int kMostDigits = 128;

  Decimal() = default;
  static Decimal fromInteger(std::int64_t value);

  // The value of a text cast to a decimal: white space around it ignored, an
  // optional sign, digits with at most one decimal point and at least one
  // digit. Nothing for any other text (the cast fails) or a number beyond
  // range.
  static std::optional<Decimal> parse(std::string_view text);
  // The value of a text read as a number the way the rules' number() reads
  // it: also with an exponent ("1.5E3"). Nothing for a text that is no number
  // (which compares false with everything), for INF and NaN, and for a
  // number beyond range.
  static std::optional<Decimal> parseNumber(std::string_view text);

  // The sign (-1, 0 or 1) of a short plain number ("-12.50", the form of
  // nearly every amount), read without building it; nothing for any other
  // text, which parseNumber() then reads.
  static std::optional<int> signOfShort(std::string_view text);

  // The value as a double within a relative 1e-12 of it, for a number of at
  // most 40 digits and places; nothing for any other.
  std::optional<double> nearDouble() const;

  bool isZero() const { return digits_.empty(); }
  bool isNegative() const { return negative_; }

  Decimal operator+(const Decimal& other) const;
  Decimal operator-(const Decimal& other) const;
  Decimal operator*(const Decimal& other) const;
  Decimal operator-() const;
  Decimal abs() const;
  // Multiplied by 10 to the power `exponent` (negative: divided), exactly.
  Decimal scaledByPowerOfTen(int exponent) const;
  // To the nearest integer, a half going towards positive infinity (2.5 to 3,
  // -2.5 to -2), as the rules' round() does.
  Decimal rounded() const;
  // round(x * 100) div 100: the rules' rounding of an amount to cents.
  Decimal roundedToCents() const { return scaledByPowerOfTen(2).rounded().scaledByPowerOfTen(-2); }

  // -1, 0 or 1.
  int compare(const Decimal& other) const;
  bool operator==(const Decimal& other) const { return compare(other) == 0; }
  bool operator!=(const Decimal& other) const { return compare(other) != 0; }
  bool operator<(const Decimal& other) const { return compare(other) < 0; }
  bool operator>(const Decimal& other) const { return compare(other) > 0; }
  bool operator<=(const Decimal& other) const { return compare(other) <= 0; }
  bool operator>=(const Decimal& other) const { return compare(other) >= 0; }

  // The shortest plain form: "-12.5", "0", "3"; no exponent, no trailing zero.
  std::string toString() const;

 private:
  // Builds from a sign, digits (leading zeros allowed) and their scale;
  // strips zeros that carry nothing.
  static Decimal normalized(bool negative, std::string digits, std::int64_t scale);
  // A short plain number ("-123.45"), the form of nearly every amount, read
  // in one pass into `out`; false for any other text, which the general
  // reading then takes.
  static bool readShort(std::string_view text, Decimal& out);
  // The digits of |this| aligned to `scale` places after the point.
  std::string alignedDigits(std::int64_t scale) const;

  bool negative_ = false;
  std::string digits_;      // significant digits, no leading or trailing zero; empty for 0
  std::int64_t scale_ = 0;  // how many of them stand after the point (may be negative)
};

}  // namespace accbridge::parser::checks
