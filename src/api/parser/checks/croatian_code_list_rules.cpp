/*
 * Tests two kinds of Croatian coded values, VAT category names and product classification codes,
 * against their code lists and reports a value that fails. The names in starts() are the ones
 * groupOf() can answer for, so a name handled in one belongs in the other. groupOf() decides by
 * element name and direct parent, and the group it returns picks the branch of run(). The pattern
 * holds no state of its own.
 */
#include "api/parser/checks/code_lists.h"
#include "api/parser/checks/croatian_patterns.h"
#include "api/parser/checks/croatian_scope.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

namespace {

enum : Group { categoryName, productClassification };

bool parentIs(const DocumentNames& names, const Ancestors& ancestors, Name name) {
  // The empty test comes first because back() on an empty list is undefined.
  return !ancestors.empty() && names.is(ancestors.back(), name);
}

// The Croatian VAT category names, and the product classification (KPD)
// codes, which must be of the list `CG`.
class CroatianCodeListPattern final : public Pattern {
 public:
  RuleSet ruleSet() const override { return RuleSet::hrCius; }

  const Starts& starts() const override {
    static const Starts names{{Name::cbc_Name, Name::cbc_ItemClassificationCode}};
    return names;
  }

  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    // cbc_Name alone does not tell a category name from another name, so the parent decides.
    if (names.is(element, Name::cbc_Name) &&
        (parentIs(names, ancestors, Name::cac_TaxCategory) ||
         parentIs(names, ancestors, Name::cac_ClassifiedTaxCategory) ||
         parentIs(names, ancestors, Name::hrextac_HRTaxCategory))) {
      return categoryName;
    }
    if (names.is(element, Name::cbc_ItemClassificationCode) &&
        parentIs(names, ancestors, Name::cac_CommodityClassification)) {
      return productClassification;
    }
    return std::nullopt;
  }

  void run(Group group, const Site& site, std::vector<Broken>& broken) const override {
    const std::string value(textOf(site.node));
    if (group == categoryName) {
      if (listsCode(CodeList::hrTaxCategoryNames, value)) return;
      broken.push_back({"HR-BR-CL-1", Level::error, 0,
                        "Oznaka kategorije PDV-a '" + value +
                            "' nije iz popisa HR oznaka (HR:PDV25, HR:PDV13, HR:PDV5, HR:Z, HR:K, "
                            "HR:G, HR:AE, HR:E, HR:POVNAK, HR:PP, HR:PPMV, HR:O, HR:N)."});
      return;
    }
    // Only a code of the list CG is looked up; one of another list is
    // not this rule's, but one without a list must be a KPD code.
    const std::optional<std::string_view> list = site.node.attribute("listID");
    if (list && *list != "CG") return;
    // With listID="CG" and a listed code the rule is kept. Without a listID no lookup is made and
    // the rule breaks whatever the value, which is why the message then speaks of the scheme.
    if (list && listsCode(CodeList::hrProductClassifications, value)) return;
    std::string description = "Klasifikacija artikla (BT-158) '" + value + "'";
    description += list ? " nije šifra KPD-a" : " nema oznaku sheme (listID) CG";
    description += '.';
    broken.push_back({"HR-BR-CL-2", Level::error, 1, std::move(description)});
  }
};

}  // namespace

const Pattern& croatianCodeListPattern() {
  static const CroatianCodeListPattern pattern;
  return pattern;
}

}  // namespace accbridge::parser::checks
