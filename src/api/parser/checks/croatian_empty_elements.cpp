#include <optional>
#include <string_view>

#include "api/parser/checks/croatian_patterns.h"
#include "api/parser/checks/croatian_scope.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

namespace {

bool xmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every element without child elements whose text is only white space, but
// for the invoice's signature and what is inside it: the exchange refuses
// an invoice with an empty element.
class EmptyElementPattern final : public Pattern {
 public:
  RuleSet ruleSet() const override { return RuleSet::hrCius; }

  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    // Asked about every element of the document: an element with children,
    // or whose text starts with anything but white space, is answered here;
    // the rest of the test is a call, so that this part stays a few
    // instructions.
    if (!element.children().empty()) return std::nullopt;
    const std::optional<std::string_view> text = element.text();
    if (text && !text->empty() && !xmlSpace(text->front())) return std::nullopt;
    if (!emptyOutsideSignature(names, element, ancestors)) return std::nullopt;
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
