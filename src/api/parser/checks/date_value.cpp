/*
 * Reads a text into a calendar date and orders two dates by the minute at which they begin in UTC.
 * parseDate works from left to right through year, month, day and zone, and gives nothing at the
 * first part that does not fit. compareDates turns each date into a day number and then into
 * minutes; it needs a month and a day in range, as parseDate leaves them.
 */
#include "api/parser/checks/date_value.h"

#include <cstddef>
#include <limits>

namespace accbridge::parser::checks {
namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly two ASCII digits at `at`.
std::optional<int> twoDigits(std::string_view text, std::size_t at) {
  if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1])) return std::nullopt;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Rounds down where `/` rounds towards zero: floorDiv(-1, 400) is -1, not 0, which keeps
// remainders from 0 to b - 1 for negative years too.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool isLeap(std::int64_t year) {
  const auto mod = [year](std::int64_t n) { return year - floorDiv(year, n) * n; };
  return mod(4) == 0 && (mod(100) != 0 || mod(400) == 0);
}

int daysIn(std::int64_t year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar with a year 0.
std::int64_t dayNumber(const DateValue& date) {
  // Counting years from March puts the leap day last, so no later month shifts with it; January
  // 2024 belongs to 2023.
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  const int m = date.month;
  // 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 = 306.
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::optional<DateValue> parseDate(std::string_view text) {
  text = trimmed(text);
  DateValue date;
  std::size_t at = 0;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) at = 1;
  const std::size_t yearStart = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  const std::size_t yearDigits = at - yearStart;
  if (yearDigits < 4 || (yearDigits > 4 && text[yearStart] == '0')) return std::nullopt;
  // More than ten digits cannot fit; fewer are summed without overflow.
  if (yearDigits > 10) return std::nullopt;
  std::int64_t year = 0;
  for (std::size_t i = yearStart; i < at; ++i) year = year * 10 + (text[i] - '0');
  // This bound also keeps the minutes in compareDates far inside 64 bits.
  if (year > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  date.year = negative ? -year : year;
  if (at >= text.size() || text[at] != '-') return std::nullopt;
  const std::optional<int> month = twoDigits(text, at + 1);
  // twoDigits only vouches for the text up to at + 2, hence the length test before text[at + 3] is
  // read.
  if (!month || at + 3 >= text.size() || text[at + 3] != '-') return std::nullopt;
  const std::optional<int> day = twoDigits(text, at + 4);
  if (!day) return std::nullopt;
  at += 6;
  // The month is tested first because daysIn indexes its table with it.
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysIn(date.year, *month)) {
    return std::nullopt;
  }
  date.month = *month;
  date.day = *day;
  const std::string_view zone = text.substr(at);
  if (zone.empty()) return date;
  if (zone == "Z") {
    date.offsetMinutes = 0;
    return date;
  }
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
  const std::optional<int> hours = twoDigits(zone, 1);
  const std::optional<int> minutes = twoDigits(zone, 4);
  if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
  const int offset = *hours * 60 + *minutes;
  date.offsetMinutes = zone[0] == '-' ? -offset : offset;
  return date;
}

int compareDates(const DateValue& a, const DateValue& b) {
  const auto instant = [](const DateValue& date) {
    // East of UTC a day begins earlier: 2024-01-02+02:00 starts at 22:00 UTC on the 1st, so 120
    // minutes are taken off.
    return dayNumber(date) * 1440 - date.offsetMinutes.value_or(0);
  };
  const std::int64_t x = instant(a);
  const std::int64_t y = instant(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace accbridge::parser::checks
