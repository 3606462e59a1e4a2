#include "api/parser/checks/checks_table.h"

#include <algorithm>
#include <optional>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/location.h"
#include "api/parser/checks/model_rules.h"
#include "api/parser/checks/names.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser {

namespace {

using namespace checks;

struct Fault {
  std::uint32_t place;  // the context element's index: document order
  std::size_t order;    // the rule's place in its catalogue
  const Rule* rule;
  RuleSet set;
  std::string why;
};

// The rules of one set, grouped by the context they run on, each group in
// catalogue order.
struct Catalogue {
  explicit Catalogue(const std::vector<Rule>& rules) : all(rules) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      byContext[static_cast<std::size_t>(rules[i].context)].push_back(i);
    }
  }
  const std::vector<Rule>& all;
  std::array<std::vector<std::size_t>, static_cast<std::size_t>(Context::count)> byContext;
};

const Catalogue& modelCatalogue(DocumentKind kind) {
  static const Catalogue ubl(modelRules());
  static const Catalogue cii(ciiModelRules());
  return kind == DocumentKind::crossIndustryInvoice ? cii : ubl;
}

void runAt(const Catalogue& catalogue, RuleSet set, Context context, const Scope& scope,
           std::vector<Fault>& faults) {
  for (const std::size_t index : catalogue.byContext[static_cast<std::size_t>(context)]) {
    const Rule& rule = catalogue.all[index];
    std::string why;
    bool kept = true;
    try {
      kept = rule.check(scope, why);
    } catch (const NotANumber& error) {
      kept = false;
      why = error.what();
    }
    if (!kept) faults.push_back({scope.node.index(), index, &rule, set, std::move(why)});
  }
}

const char* levelLabel(Level level) { return level == Level::error ? "greška" : "upozorenje"; }
const char* setLabel(RuleSet set) { return set == RuleSet::en16931 ? "EN 16931" : "HR CIUS 2025"; }

}  // namespace

const std::vector<std::string>& checksColumns() {
  static const std::vector<std::string> columns = {"Oznaka pravila", "Razina", "Skup pravila",
                                                   "Mjesto", "Opis"};
  return columns;
}

ExtractedRows checkRows(const xml::Document& document, DocumentKind kind) {
  ExtractedRows extracted;
  extracted.labels = checksColumns();
  const bool crossIndustry = kind == DocumentKind::crossIndustryInvoice;
  const Binding& binding = crossIndustry ? ciiBinding() : ublBinding();
  const Catalogue& catalogue = modelCatalogue(kind);
  const DocumentNames names(document);
  std::vector<Fault> faults;
  // One walk over every element, keeping the elements above the current one,
  // finds each element's context once; the rules run after it, when every
  // line is known to the rules that add the lines up.
  struct Place {
    xml::Element element;
    std::optional<xml::Element> parent;
    std::optional<xml::Element> grandparent;
    Context context;
  };
  std::vector<Place> places;
  std::vector<xml::Element> lines;
  std::vector<xml::Element> ancestors;
  const xml::Element root = document.root();
  const auto count = static_cast<std::uint32_t>(document.elementCount());
  for (std::uint32_t i = 0; i < count; ++i) {
    const xml::Element element(document, i);
    while (!ancestors.empty() && ancestors.back().subtreeEnd() <= i) ancestors.pop_back();
    const std::optional<Context> context = binding.contextOf(names, element, ancestors);
    if (context) {
      std::optional<xml::Element> parent;
      std::optional<xml::Element> grandparent;
      if (!ancestors.empty()) parent = ancestors.back();
      if (ancestors.size() >= 2) grandparent = ancestors[ancestors.size() - 2];
      places.push_back({element, parent, grandparent, *context});
      if (*context == Context::line) lines.push_back(element);
    }
    ancestors.push_back(element);
  }
  DocumentFacts facts;
  for (const Place& place : places) {
    const Scope scope{document,          names, binding, root, place.element, place.parent,
                      place.grandparent, lines, facts};
    runAt(catalogue, RuleSet::en16931, place.context, scope, faults);
  }
  std::stable_sort(faults.begin(), faults.end(), [](const Fault& a, const Fault& b) {
    if (a.rule->level != b.rule->level) return a.rule->level < b.rule->level;
    if (a.place != b.place) return a.place < b.place;
    if (a.set != b.set) return a.set < b.set;
    return a.order < b.order;
  });
  for (const Fault& fault : faults) {
    std::string& location = extracted.rewritten.emplace_front(
        locationOf(document, xml::Element(document, fault.place)));
    std::string& description = extracted.rewritten.emplace_front(fault.rule->description);
    if (!fault.why.empty()) {
      description += ' ';
      description += fault.why;
      description += '.';
    }
    extracted.rows.push_back({std::string_view(fault.rule->id), levelLabel(fault.rule->level),
                              setLabel(fault.set), std::string_view(location),
                              std::string_view(description)});
  }
  return extracted;
}

}  // namespace accbridge::parser
