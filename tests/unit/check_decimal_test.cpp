/*
 * Tests Decimal, an exact decimal number, through its canonical text: most results are compared by
 * toString, which drops zeros that carry nothing. Two readers feed it: parse takes plain decimals
 * only, while parseNumber takes exponents too. From there the tests go through the limit on
 * digits, arithmetic, rounding and comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "api/parser/checks/decimal.h"

namespace accbridge::parser::checks {
namespace {

// Turns a refused text into a word, so that accepted and refused cases fit in one table of
// strings.
std::string cast(const std::string& text) {
  const auto value = Decimal::parse(text);
  return value ? value->toString() : "none";
}

std::string number(const std::string& text) {
  const auto value = Decimal::parseNumber(text);
  return value ? value->toString() : "NaN";
}

// For texts known to parse: the optional is dereferenced unchecked, here and in n. Texts with an
// exponent must go through n, as parse refuses them.
Decimal d(const char* text) { return *Decimal::parse(text); }
Decimal n(const char* text) { return *Decimal::parseNumber(text); }

TEST(CheckDecimal, CastsByTheDecimalLexicalRules) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"12.50", "12.5"},     {" -0.0 ", "0"}, {"+.5", "0.5"},  {"7.", "7"},     {"000100", "100"},
      {"0.00120", "0.0012"}, {"1e3", "none"}, {"", "none"},    {".", "none"},   {"1.2.3", "none"},
      {"12 5", "none"},      {"abc", "none"}, {"--1", "none"}, {"INF", "none"}, {"\t3\n", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cast(c.text), c.value);
  }
}

TEST(CheckDecimal, ReadsNumbersWithExponentsAndRefusesTheRest) {
  EXPECT_EQ(number("1.5E3"), "1500");
  EXPECT_EQ(number("25e-2"), "0.25");
  EXPECT_EQ(number("NaN"), "NaN");
  EXPECT_EQ(number("INF"), "NaN");
  EXPECT_EQ(number("1e"), "NaN");
  EXPECT_EQ(number("1e999999999999"), "NaN");  // beyond range, not wrapped
}

// A megabyte of digits is read in one pass and refused; zeros that carry
// nothing do not count against the range.
TEST(CheckDecimal, BoundsTheDigitsItKeeps) {
  EXPECT_EQ(cast(std::string(1 << 20, '9')), "none");
  // A megabyte of zeros on either side of the 1 is dropped, leaving a single digit to keep.
  EXPECT_EQ(cast(std::string(1 << 20, '0') + "1." + std::string(1 << 20, '0')), "1");
  EXPECT_EQ(cast("1" + std::string(Decimal::kMostDigits - 1, '0')).size(),
            static_cast<std::size_t>(Decimal::kMostDigits));
  // One digit above the limit, where the line before sits exactly on it. The next line shows that
  // zeros between the point and a later digit count as well, although only one digit is not zero.
  EXPECT_EQ(cast("1" + std::string(Decimal::kMostDigits, '0')), "none");
  EXPECT_EQ(cast("0." + std::string(Decimal::kMostDigits, '0') + "1"), "none");
}

TEST(CheckDecimal, AddsSubtractsAndMultipliesExactly) {
  EXPECT_EQ((d("0.1") + d("0.2")).toString(), "0.3");
  EXPECT_EQ((d("1000") - d("0.01")).toString(), "999.99");
  EXPECT_EQ((d("-5.5") + d("5.5")).toString(), "0");
  EXPECT_EQ((d("2.5") - d("7")).toString(), "-4.5");
  EXPECT_EQ((d("19.99") * d("0.25")).toString(), "4.9975");
  EXPECT_EQ((d("-3") * d("0.5")).toString(), "-1.5");
  EXPECT_EQ((d("123456789012345678901234567890") * d("10")).toString(),
            "1234567890123456789012345678900");
}

// Sums of a few digits are added as integers and longer ones digit by
// digit: both give the same exact result on either side of the limit.
TEST(CheckDecimal, AddsExactlyWhateverTheNumberOfDigits) {
  // The rows sit around 18 and 19 digits. Bringing both operands to the same scale can also
  // lengthen them: 123456789012345678 + 0.5 is added as 1234567890123456780 + 5 tenths.
  const struct {
    const char* a;
    const char* b;
    const char* sum;
  } cases[] = {
      {"999999999999999999", "1", "1000000000000000000"},
      {"999999999999999999", "-999999999999999999", "0"},
      {"0.999999999999999999", "0.000000000000000001", "1"},
      {"99999999999999999.9", "0.1", "100000000000000000"},
      {"9999999999999999999", "1", "10000000000000000000"},
      {"123456789012345678", "0.5", "123456789012345678.5"},
      {"-123456789012345678", "0.5", "-123456789012345677.5"},
      {"1E20", "1", "100000000000000000001"},
      {"-0.01", "0.02", "0.01"},
      {"1000", "-1000.5", "-0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " + " + c.b);
    EXPECT_EQ((n(c.a) + n(c.b)).toString(), c.sum);
    EXPECT_EQ((n(c.b) + n(c.a)).toString(), c.sum);
    // Taking b away again must give back a exactly. Both sides are compared as canonical text,
    // since a may be spelled differently, as in 1E20.
    EXPECT_EQ((n(c.sum) - n(c.b)).toString(), n(c.a).toString());
  }
}

// round() takes a half towards positive infinity.
TEST(CheckDecimal, RoundsHalfTowardsPositiveInfinity) {
  // The direction shows only on negative halves: -2.5 goes up to -2, while -2.5001 is past the
  // half and goes to -3.
  const struct {
    const char* value;
    const char* rounded;
  } cases[] = {
      {"2.5", "3"},  {"-2.5", "-2"},   {"2.4999", "2"}, {"-2.5001", "-3"},
      {"0.5", "1"},  {"-0.5", "0"},    {"0.001", "0"},  {"-0.7", "-1"},
      {"9.5", "10"}, {"-9.51", "-10"}, {"42", "42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(d(c.value).rounded().toString(), c.rounded);
  }
  EXPECT_EQ(d("4.9975").roundedToCents().toString(), "5");
  EXPECT_EQ(d("10.005").roundedToCents().toString(), "10.01");
  // In cents this is -1000.5, whose half goes up to -1000, hence -10; the positive 1000.5 above
  // goes up to 1001, hence 10.01.
  EXPECT_EQ(d("-10.005").roundedToCents().toString(), "-10");
}

TEST(CheckDecimal, ComparesByValue) {
  EXPECT_EQ(d("1.50"), d("1.5"));
  EXPECT_LT(d("-2"), d("-1.99"));
  EXPECT_LT(d("0.09"), d("0.1"));
  EXPECT_GT(d("100"), d("99.999"));
  // Zero has no sign of its own, and the number of decimals written does not matter to equality.
  EXPECT_EQ(d("0"), d("-0.000"));
  EXPECT_EQ(d("12.30").toString(), "12.3");
}

}  // namespace
}  // namespace accbridge::parser::checks
