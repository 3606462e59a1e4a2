#pragma once

// The EN 16931 model rules as a pattern, read through one syntax's binding.

#include "api/parser/checks/binding.h"
#include "api/parser/checks/cii_vat_categories.h"
#include "api/parser/checks/pattern.h"
#include "api/parser/checks/vat_categories.h"

namespace accbridge::parser::checks {

class ModelPattern final : public Pattern {
 public:
  // `rules` is the syntax's catalogue (modelRules() or ciiModelRules()). One
  // pattern serves one document: it keeps what the rules learn about the
  // whole document.
  ModelPattern(const Binding& binding, const std::vector<Rule>& rules);

  RuleSet ruleSet() const override { return RuleSet::en16931; }
  const Starts& starts() const override;
  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override;
  bool linesAre(Group group) const override;
  void run(Group group, const Site& site, std::vector<Broken>& broken) const override;

 private:
  struct Catalogue;
  static const Catalogue& catalogueOf(const std::vector<Rule>& rules);
  const Binding& binding_;
  const Catalogue& catalogue_;
  mutable DocumentFacts facts_;
  // The document's VAT categories and parties, read from the elements the
  // walk gives groupOf rather than by a walk of their own: the invoice's or
  // the cross-industry invoice's, as the binding is.
  bool cii_;
  mutable VatCategoryReader vatCategories_;
  mutable CiiVatCategoryReader ciiVatCategories_;
};

}  // namespace accbridge::parser::checks
