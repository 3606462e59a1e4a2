#pragma once

// The EN 16931 model rules, written once over the business terms and read
// through a syntax's binding.

#include <vector>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// In the order of the artefact's model rules.
const std::vector<Rule>& modelRules();
// The same rules as the cross-industry invoice's artefact places and states
// them, those built for it so far.
const std::vector<Rule>& ciiModelRules();

}  // namespace accbridge::parser::checks
