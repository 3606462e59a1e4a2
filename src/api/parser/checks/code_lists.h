#pragma once

// Whether a value is one of a code list's codes, exactly as the official
// rules test it: the value with XML white space trimmed at both ends must
// hold no white space inside and be one of the codes. An empty value is no
// code.

#include <string_view>

#include "api/parser/checks/code_lists_generated.h"

namespace accbridge::parser::checks {

bool listsCode(CodeList list, std::string_view value);

// The same, with the value upper-cased first, as the rules read VAT
// exemption reason codes (`vatex-eu-o` is `VATEX-EU-O`). Upper-casing is the
// full Unicode one: a few non-ASCII letters become ASCII ones (`ı` is `I`,
// `ß` is `SS`, `ﬁ` is `FI`) and can make a code.
bool listsCodeUpperCased(CodeList list, std::string_view value);

}  // namespace accbridge::parser::checks
