#pragma once

// The Croatian CIUS 2025 rules as the Tax Administration's rule file groups
// them: three patterns side by side with the EN 16931 ones, each looking at
// every element on its own (no empty elements; the rules of the invoice,
// its parties, lines, prices, items and the Croatian extension; the
// Croatian code lists).

#include <memory>
#include <vector>

#include "api/parser/checks/names.h"
#include "api/parser/checks/pattern.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

const Pattern& croatianEmptyElementPattern();
const Pattern& croatianCodeListPattern();

// Adds the three to `patterns` when the Croatian rules apply to the UBL
// document (see croatianRulesApply). The rules' pattern is the document's
// own (it keeps what it learns about the document) and is given back to be
// kept while the patterns run; nothing when the rules do not apply.
std::unique_ptr<Pattern> addCroatianPatterns(const DocumentNames& names, const xml::Element& root,
                                             std::vector<const Pattern*>& patterns);

}  // namespace accbridge::parser::checks
