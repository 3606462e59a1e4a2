/*
 * Tests two shortcuts against the slower exact way of getting the same answer.
 * decimalBetweenDoubles must agree with comparing the decimal to both doubles written out in full,
 * and signOfShort must agree with parsing the whole number and comparing it to zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "api/parser/checks/decimal.h"
#include "api/parser/checks/double_values.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {
namespace {

Decimal d(const char* text) { return *Decimal::parse(text); }

// What the ends written out in full give: the answer the comparison must
// keep however it gets there.
bool exactly(double low, const Decimal& value, double high) {
  // Both comparisons are strict, so a value equal to either end is not between them.
  return decimalOfDouble(low, "x") < value && decimalOfDouble(high, "x") > value;
}

// A base one unit either way as doubles, against sums well inside, well
// outside, and on or a hair beside either end, where only the exact ends
// tell.
TEST(CheckDoubleValues, ComparesADecimalWithTwoDoublesAsTheirExactValuesDo) {
  // The double nearest 1232.56 lies slightly below it, so the sum 1232.56 is inside while the
  // double's full expansion, equal to the end, is not. At 1e20 adding or subtracting 1 changes
  // nothing: both ends are the same double and no value fits between.
  const struct {
    double base;
    const char* sum;
    bool between;
  } cases[] = {
      {100.0, "100", true},
      {100.0, "99", false},
      {100.0, "101", false},
      {100.0, "99.0000000000001", true},
      {100.0, "100.9999999999999", true},
      {1233.56, "1232.56", true},
      {1233.56, "1232.560000000000001", true},
      {1233.56, "1232.55999999999994543031789362430572509765625", false},
      {1233.56, "1232.559999999999945430317893624305725097656", false},
      {1233.56, "1232.5599999999999454303178936243057250977", true},
      {1233.56, "1234.56", false},
      {0.0, "0", true},
      {0.0, "-0.9999", true},
      {-50.25, "-51.25", false},
      {-50.25, "-50", true},
      {1e20, "100000000000000000000", false},
      {123456.78, "123456.78", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + " ~ " + c.sum);
    const Decimal sum = d(c.sum);
    // Checks the expected verdict itself against the exact comparison, so a wrong row in the table
    // is told apart from a wrong shortcut.
    EXPECT_EQ(exactly(c.base - 1, sum, c.base + 1), c.between);
    EXPECT_EQ(decimalBetweenDoubles(c.base - 1, sum, c.base + 1, "x"), c.between);
  }
}

TEST(CheckDoubleValues, AnEndThatIsNoNumberBreaksTheRule) {
  const double infinity = std::numeric_limits<double>::infinity();
  // Must throw and not just return false, which would look like an ordinary value out of range.
  EXPECT_THROW(decimalBetweenDoubles(infinity, d("1"), infinity, "x"), NotANumber);
  EXPECT_THROW(decimalBetweenDoubles(std::nan(""), d("1"), std::nan(""), "x"), NotANumber);
}

TEST(CheckDoubleValues, ReadsTheSignOfAShortNumberAsTheWholeNumberHasIt) {
  // Includes zeros written with a minus, whose sign must still come out as 0.
  const char* texts[] = {"0",   "-0",    "+0.000", "12.50", "-0.01", ".5",
                         "-.5", "7.",    "000",    "-000.", "1e3",   "abc",
                         "--1", "1.2.3", ".",      "",      "+",     "9999999999999999999999"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto sign = Decimal::signOfShort(text);
    const auto number = Decimal::parseNumber(text);
    if (sign) {
      ASSERT_TRUE(number);
      EXPECT_EQ(*sign, number->compare(Decimal()));
    } else {
      // No sign is acceptable only for text that is no number or that has an exponent; a long
      // plain number must still get one.
      EXPECT_TRUE(!number || std::string(text).find_first_of("eE") != std::string::npos);
    }
  }
}

}  // namespace
}  // namespace accbridge::parser::checks
