#pragma once

// The EN 16931 syntax rules of UBL as a pattern: what an invoice or credit
// note should not include, what it may hold at most once, amounts of at most
// two decimals, attachments that say their type and name; and the subject
// code of a note (BR-CL-08), which UBL writes inside the note's text.

#include "api/parser/checks/pattern.h"

namespace accbridge::parser::checks {

const Pattern& ublSyntaxPattern();

}  // namespace accbridge::parser::checks
