#pragma once

// The Croatian rules whose place is the invoice (or credit note) itself:
// its number, dates, process, customization identifier, the buyer's VAT
// identifier the VAT categories call for, and the Croatian extension's
// totals.

#include <cstddef>
#include <vector>

#include "api/parser/checks/croatian_scope.h"
#include "api/parser/checks/pattern.h"

namespace accbridge::parser::checks {

// Runs them at the site, the invoice; each broken one is added with its
// place `order + n` in the pattern.
void runCroatianInvoiceRules(const Site& site, const CroatianHeader& header, std::size_t order,
                             std::vector<Broken>& broken);

}  // namespace accbridge::parser::checks
