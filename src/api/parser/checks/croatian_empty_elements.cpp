#include "api/parser/checks/croatian_patterns.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

namespace {

// Every element without child elements whose text is only white space, but
// for the invoice's signature and what is inside it: the exchange refuses
// an invoice with an empty element.
class EmptyElementPattern final : public Pattern {
 public:
  RuleSet ruleSet() const override { return RuleSet::hrCius; }

  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    if (!element.children().empty() || !blank(element.text())) return std::nullopt;
    if (names.is(element, Name::sig_UBLDocumentSignatures)) return std::nullopt;
    for (const xml::Element& ancestor : ancestors) {
      if (names.is(ancestor, Name::sig_UBLDocumentSignatures)) return std::nullopt;
    }
    return Group{0};
  }

  void run(Group, const Site& site, std::vector<Broken>& broken) const override {
    std::string description = "Element ";
    const std::string_view prefix = site.node.prefix();
    if (!prefix.empty()) {
      description += prefix;
      description += ':';
    }
    description += site.node.localName();
    description += " je prazan; račun smije imati prazan element samo u potpisu.";
    broken.push_back({"HR-BR-33", Level::error, 0, std::move(description)});
  }
};

}  // namespace

const Pattern& croatianEmptyElementPattern() {
  static const EmptyElementPattern pattern;
  return pattern;
}

}  // namespace accbridge::parser::checks
