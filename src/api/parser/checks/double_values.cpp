#include "api/parser/checks/double_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "api/parser/checks/rule.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

// The text as an untyped value cast to a double, as a sum over untyped
// values reads it.
double castDouble(const xml::Element& element, std::string_view label) {
  const std::string_view raw = element.text().value_or(std::string_view());
  const std::string_view text = trimmedText(raw);
  if (text == "INF" || text == "+INF") return HUGE_VAL;
  if (text == "-INF") return -HUGE_VAL;
  if (text == "NaN") return std::nan("");
  // The lexical form of a double: a sign, digits with at most one point and
  // at least one digit, an exponent.
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  bool valid = digits > 0;
  if (valid && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      ++at;
      ++exponent;
    }
    valid = exponent > 0;
  }
  if (!valid || at != text.size()) throw NotANumber(label, raw);
  // strtod reads a terminated text: an amount's fits on the stack.
  char buffer[64];
  if (text.size() < sizeof buffer) {
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return std::strtod(buffer, nullptr);
  }
  return std::strtod(std::string(text).c_str(), nullptr);
}

// xs:decimal of a double: its exact binary value, written out in full; INF
// and NaN have none.
Decimal decimalOfDouble(double value, std::string_view label) {
  if (!std::isfinite(value)) throw NotANumber(label, value != value ? "NaN" : "INF");
  char text[512];
  std::snprintf(text, sizeof text, "%.60f", value);
  const std::optional<Decimal> decimal = Decimal::parse(text);
  if (!decimal) throw NotANumber(label, text);
  return *decimal;
}

bool decimalBetweenDoubles(double low, const Decimal& value, double high, std::string_view label) {
  const std::optional<double> near = value.nearDouble();
  if (near && std::isfinite(low) && std::isfinite(high)) {
    // The value is within a relative 1e-12 of `near`: clear of both ends by
    // more than that, the doubles give the exact answer.
    const double margin = 1e-9 * std::max({std::fabs(low), std::fabs(high), std::fabs(*near)});
    if (*near > low + margin && *near < high - margin) return true;
    if (*near < low - margin || *near > high + margin) return false;
  }
  const Decimal lowEnd = decimalOfDouble(low, label);
  const Decimal highEnd = decimalOfDouble(high, label);
  return lowEnd < value && highEnd > value;
}

}  // namespace accbridge::parser::checks
