#pragma once

// The rules of each VAT category (standard rate, zero rate, exempt, reverse
// charge, intra-community supply, export, not subject to VAT, and the two
// Canary Islands and Ceuta and Melilla taxes), which are the same few rules
// for every category: one table of categories, not one copy per category.

#include <vector>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// Appends the category rules built so far, in the artefact's order.
void appendVatCategoryRules(std::vector<Rule>& rules);

}  // namespace accbridge::parser::checks
