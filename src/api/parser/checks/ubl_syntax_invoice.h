#pragma once

// The UBL syntax rules at the invoice element: the long lists of elements
// and attributes an invoice should not include, the elements it may hold at
// most once, and the few rules about the whole document (one payment
// reference, one kind of payment means, where a `name` attribute may stand).
//
// The lists are a generated table of paths (ubl_syntax_table_generated.*);
// one walk over the document follows every element into the paths it can
// lead along, so that the cost is one look per element and attribute,
// whatever the number of rules.

#include <vector>

#include "api/parser/checks/pattern.h"

namespace accbridge::parser::checks {

// Adds each rule at the invoice that the document breaks, in the rules'
// order.
void invoiceSyntaxFaults(const Site& site, std::vector<Broken>& broken);

}  // namespace accbridge::parser::checks
