#pragma once

// The VAT category rules of a VAT breakdown, as the invoice and credit note
// state them: its base is what the lines, allowances and charges of its
// category make, its VAT is what its rate makes (or none), and it gives an
// exemption reason where the category is an exemption, none where it is not.

#include <vector>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

void appendVatBreakdownRules(std::vector<Rule>& rules);

}  // namespace accbridge::parser::checks
