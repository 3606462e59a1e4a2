#pragma once

// The cross-industry syntax rules of EN 16931 (CII-SR-*, CII-DT-*) as a
// pattern: what a cross-industry invoice should not carry (elements the model
// has no business term for, attributes its data types do not allow), and how
// often what it carries may repeat.

#include "api/parser/checks/pattern.h"

namespace accbridge::parser::checks {

const Pattern& ciiSyntaxPattern();

}  // namespace accbridge::parser::checks
