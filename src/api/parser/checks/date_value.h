#pragma once

// Dates as the rules read them: a text cast to an XML Schema date.
//
// The rules compare dates (an issue date within a range, a period's end not
// before its start) after casting the text to a date, the way the exchange's
// validators do: `YYYY-MM-DD` with an optional time zone (`Z`, `+hh:mm`,
// `-hh:mm`), white space around it ignored. A text that is no date gives
// nothing, and each rule decides what that means for it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace accbridge::parser::checks {

struct DateValue {
  std::int64_t year = 0;  // may be 0 or negative; at least four digits when written
  int month = 1;
  int day = 1;
  // Minutes east of UTC; nothing when the text names no time zone.
  std::optional<int> offsetMinutes;
};

// The date of a text, or nothing when it is none: a month or a day out of
// range, 29 February of a common year, a year of fewer than four digits or
// four and more with a leading zero, a year beyond a 32-bit integer, a time
// zone beyond 14 hours or 59 minutes. Years before 1 are counted as the
// validators count them (0000 is a leap year, -0001 the year before it).
std::optional<DateValue> parseDate(std::string_view text);

// -1, 0 or 1, as the dates' first instants compare; a date without a time
// zone is taken in UTC (the validators take their machine's zone; they run
// on UTC, and only a date with a zone compared with one without depends on
// it).
int compareDates(const DateValue& a, const DateValue& b);

}  // namespace accbridge::parser::checks
