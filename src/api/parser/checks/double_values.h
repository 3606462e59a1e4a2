#pragma once

// Numbers as the rules read them where they compute with doubles: a text
// cast to a double (an untyped value in arithmetic or a sum), and a double
// cast back to a decimal.

#include <string_view>

#include "api/parser/checks/decimal.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// The element's text cast to a double (INF, -INF and NaN included);
// NotANumber, naming `label`, for a text that is none.
double castDouble(const xml::Element& element, std::string_view label);

// xs:decimal of a double: its exact binary value, written out in full; INF
// and NaN have none (NotANumber naming `label`).
Decimal decimalOfDouble(double value, std::string_view label);

// xs:decimal(low) < value and xs:decimal(high) > value: compared as doubles
// where that settles it, which writing out both ends in full would cost far
// more than, and with the exact decimals of both ends otherwise (NotANumber
// naming `label` where an end is INF or NaN).
bool decimalBetweenDoubles(double low, const Decimal& value, double high, std::string_view label);

}  // namespace accbridge::parser::checks
