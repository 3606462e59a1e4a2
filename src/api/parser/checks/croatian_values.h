#pragma once

// Two value tests of the Croatian rules, as the Tax Administration's own
// rules compute them, quirks included, so that the bridge and the exchange
// agree on every value.

#include <optional>
#include <string_view>

namespace accbridge::parser::checks {

// The OIB check (ISO 7064, MOD 11,10) of a value that may start with `HR`
// (upper case only): the 11 characters after that prefix must be ASCII digits
// whose last is the check digit of the ten before it. Whatever follows the
// eleventh is not looked at, as the official rule does not look at it (rules
// that need exactly 11 digits test the length on their own).
bool oibCheckDigitHolds(std::string_view value);

// Whether a decimal written plainly (ASCII digits, with at most one point,
// and digits on both sides of it: no sign, no white space, no exponent) is
// above 0; nothing for any other text, which must be cast as a whole.
std::optional<bool> plainDecimalAboveZero(std::string_view text);

// Fewer than 30 characters, and at most 10 after the first `.`; characters
// counted as Unicode code points, white space included.
bool fitsCroatianNumberLimits(std::string_view value);

}  // namespace accbridge::parser::checks
