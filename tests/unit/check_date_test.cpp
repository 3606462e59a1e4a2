/*
 * Tests parseDate, which returns an empty optional for text that is no date, and compareDates,
 * which orders two parsed dates by the moment they begin. The first table covers the accepted
 * spellings, the second the ordering, including dates with different zones.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/parser/checks/date_value.h"

namespace accbridge::parser::checks {
namespace {

TEST(CheckDate, ReadsWhatTheValidatorsCastToADate) {
  struct Case {
    std::string text;
    bool date;
  };
  // Each verdict as the validators' date cast gives it.
  const Case cases[] = {
      {"2026-01-01", true},
      {" 2026-01-01\n", true},
      {"2026-01-01\r\t", true},
      {"\xC2\xA0"
       "2026-01-01",
       false},  // a no-break space is no white space here
      {"2026-01-01Z", true},
      {"2026-01-01-00:00", true},
      {"2026-01-01+14:00", true},
      {"2026-01-01+14:59", true},
      {"2026-01-01-14:01", true},
      {"2026-01-01+15:00", false},
      {"2026-01-01+13:60", false},
      {"2026-01-01+5:00", false},
      {"2026-01-01z", false},
      {"2026-01-01 Z", false},
      {"2026-01-01T00:00:00", false},
      {"2024-02-29", true},
      {"2000-02-29", true},
      {"2023-02-29", false},
      {"1900-02-29", false},
      {"2026-04-31", false},
      {"2026-13-01", false},
      {"2026-00-01", false},
      {"2026-01-00", false},
      {"2026-01-32", false},
      {"2026-1-01", false},
      {"999-01-01", false},
      {"+2026-01-01", false},
      {"02026-01-01", false},
      {"12026-01-01", true},
      {"0000-01-01", true},
      {"0000-02-29", true},
      {"-0000-01-01", true},
      {"-0001-01-01", true},
      {"-0001-02-29", false},
      {"-0004-02-29", true},
      {"-0100-02-29", false},
      {"-00001-01-01", false},
      {"2147483647-01-01", true},
      {"-2147483647-01-01", true},
      {"2147483648-01-01", false},
      {"-2147483648-01-01", false},
      {"99999999999999999999-01-01", false},
      {"", false},
      {"01.01.2026", false},
      {"2026-01-01x", false},
  };
  for (const Case& c : cases) {
    // Some limits the rows fix: a zone may have up to 14 hours with minutes to 59, a year needs at
    // least four digits and may have leading zeros only to reach them, and its magnitude ends at
    // 2147483647. Year 0000 exists and is a leap year, as is -0004.
    EXPECT_EQ(parseDate(c.text).has_value(), c.date) << c.text;
  }
}

TEST(CheckDate, ComparesFirstInstants) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // In the last row 2 January at +12:00 and 1 January at -12:00 both begin at 12:00 UTC on 1
  // January, so they are equal although their calendar days differ.
  const Case cases[] = {
      {"2026-01-01", "2026-01-01", 0},
      {"2025-12-31", "2026-01-01", -1},
      {"2100-01-01", "2099-12-31", 1},
      {"2024-03-01", "2024-02-29", 1},
      {"-0001-12-31", "0000-01-01", -1},
      {"1900-01-01", "1899-12-31", 1},
      // A zone east of UTC starts its day earlier; a date without a zone is
      // taken in UTC.
      {"2026-01-01+14:00", "2026-01-01", -1},
      {"2026-01-01-01:00", "2026-01-01", 1},
      {"2025-12-31-12:00", "2026-01-01", -1},
      {"2026-01-01Z", "2026-01-01", 0},
      {"2026-01-02+12:00", "2026-01-01-12:00", 0},
  };
  for (const Case& c : cases) {
    const std::optional<DateValue> a = parseDate(c.a);
    const std::optional<DateValue> b = parseDate(c.b);
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(compareDates(*a, *b), c.order) << c.a << " " << c.b;
    // Swapping the operands must flip the sign exactly, so the result has to be -1, 0 or 1.
    EXPECT_EQ(compareDates(*b, *a), -c.order) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace accbridge::parser::checks
