#pragma once

// The VAT category rules as the cross-industry invoice's artefact states
// them: on the invoice (a category used has its breakdown), on each line's,
// allowance's and charge's category (the parties' identifiers), and on each
// breakdown of a category (its base, its VAT, its exemption reason; the
// delivery of an intra-community supply; a breakdown not subject to VAT
// standing alone).

#include <vector>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

struct CiiCheck {
  const char* id;
  Context context;
  Check check;
};

// In the artefact's order within each context.
const std::vector<CiiCheck>& ciiVatCategoryChecks();

}  // namespace accbridge::parser::checks
