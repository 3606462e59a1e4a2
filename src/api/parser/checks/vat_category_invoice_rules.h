#pragma once

// The VAT category rules that look at the whole invoice, as the invoice and
// credit note state them: a category used on a line, an allowance or a
// charge has its VAT breakdown, and the parties have the VAT identifiers
// the category asks for (or, not subject to VAT, none); an intra-community
// supply gives its delivery; a breakdown not subject to VAT stands alone.

#include <vector>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// Places them among the invoice's rules in the artefact's order.
void addVatCategoryInvoiceRules(std::vector<Rule>& rules);

}  // namespace accbridge::parser::checks
