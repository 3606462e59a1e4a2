#pragma once

// The EN 16931 code-list rules as a pattern of each syntax: every coded
// value (a type code, a currency, a scheme identifier, a unit, ...) must be
// one of its list's codes.

#include "api/parser/checks/pattern.h"

namespace accbridge::parser::checks {

const Pattern& ublCodeListPattern();
const Pattern& ciiCodeListPattern();

}  // namespace accbridge::parser::checks
