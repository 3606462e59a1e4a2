#pragma once

// The model rules of a line's allowances and charges, of the invoice's and a
// line's periods, of the seller's identifiers, of the VAT identifiers'
// country prefix and of split payment, as the invoice and credit note state
// them.

#include <vector>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// Appends them, in the artefact's order within each context.
void appendLineAndPartyRules(std::vector<Rule>& rules);

// The country prefixes a VAT identifier may start with, as each syntax's
// artefact lists them (space separated, a space at either end).
extern const char* const kUblVatPrefixes;
extern const char* const kCiiVatPrefixes;

}  // namespace accbridge::parser::checks
