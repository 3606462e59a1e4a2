#pragma once

// The cross-industry syntax rules a table row cannot say: those that compare
// values, look at the context's own name or look across the document.

#include <string>
#include <string_view>

#include "api/parser/checks/cii_syntax_generated.h"
#include "api/parser/checks/pattern.h"

namespace accbridge::parser::checks::cii_syntax {

// Keeps (true) or breaks; on breaking, sets `why` to what is wrong, in the
// project's words.
bool keepsCustom(Custom rule, const Site& site, std::string& why);

// matches(., '^\s*(\d{4})(1[0-2]|0[1-9])(3[01]|[12][0-9]|0[1-9])\s*$'): a
// date written as YYYYMMDD, white space around it allowed. The year's
// digits are any decimal digits (the rule's \d); the month's and day's are
// ASCII.
bool isCompactDate(std::string_view text);

}  // namespace accbridge::parser::checks::cii_syntax
