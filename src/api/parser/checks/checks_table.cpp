#include "api/parser/checks/checks_table.h"

#include <algorithm>
#include <optional>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/cii_syntax_rules.h"
#include "api/parser/checks/code_list_rules.h"
#include "api/parser/checks/location.h"
#include "api/parser/checks/model_pattern.h"
#include "api/parser/checks/model_rules.h"
#include "api/parser/checks/names.h"
#include "api/parser/checks/pattern.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser {

namespace {

using namespace checks;

struct Fault {
  std::uint32_t place;  // the context element's index: document order
  std::size_t pattern;  // the pattern's place in the list run
  RuleSet set;
  Broken broken;
};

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
  const DocumentNames names(document);
  // The patterns that apply, in the order their faults at one place are
  // reported.
  std::optional<ModelPattern> model;
  std::vector<const Pattern*> patterns;
  if (kind == DocumentKind::crossIndustryInvoice) {
    model.emplace(ciiBinding(), ciiModelRules());
    patterns = {&*model, &ciiSyntaxPattern(), &ciiCodeListPattern()};
  } else {
    model.emplace(ublBinding(), modelRules());
    patterns = {&*model, &ublCodeListPattern()};
  }
  // One walk over every element, keeping the elements above the current one,
  // finds each element's group in each pattern once; the rules run after it,
  // when every line is known to the rules that add the lines up.
  struct Place {
    xml::Element element;
    std::optional<xml::Element> parent;
    std::optional<xml::Element> grandparent;
    std::uint8_t pattern;
    Group group;
  };
  std::vector<Place> places;
  std::vector<xml::Element> lines;
  std::vector<xml::Element> ancestors;
  const xml::Element root = document.root();
  const auto count = static_cast<std::uint32_t>(document.elementCount());
  for (std::uint32_t i = 0; i < count; ++i) {
    const xml::Element element(document, i);
    while (!ancestors.empty() && ancestors.back().subtreeEnd() <= i) ancestors.pop_back();
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      const std::optional<Group> group = patterns[p]->groupOf(names, element, ancestors);
      if (!group) continue;
      std::optional<xml::Element> parent;
      std::optional<xml::Element> grandparent;
      if (!ancestors.empty()) parent = ancestors.back();
      if (ancestors.size() >= 2) grandparent = ancestors[ancestors.size() - 2];
      places.push_back({element, parent, grandparent, static_cast<std::uint8_t>(p), *group});
      if (patterns[p]->linesAre(*group)) lines.push_back(element);
    }
    ancestors.push_back(element);
  }
  std::vector<Fault> faults;
  std::vector<Broken> broken;
  for (const Place& place : places) {
    const Site site{document, names, root, place.element, place.parent, place.grandparent, lines};
    const Pattern& pattern = *patterns[place.pattern];
    broken.clear();
    pattern.run(place.group, site, broken);
    for (Broken& rule : broken) {
      faults.push_back({place.element.index(), place.pattern, pattern.ruleSet(), std::move(rule)});
    }
  }
  std::stable_sort(faults.begin(), faults.end(), [](const Fault& a, const Fault& b) {
    if (a.broken.level != b.broken.level) return a.broken.level < b.broken.level;
    if (a.place != b.place) return a.place < b.place;
    if (a.pattern != b.pattern) return a.pattern < b.pattern;
    return a.broken.order < b.broken.order;
  });
  Locations locations(document);
  for (Fault& fault : faults) {
    std::string& location =
        extracted.rewritten.emplace_front(locations.of(xml::Element(document, fault.place)));
    std::string& description =
        extracted.rewritten.emplace_front(std::move(fault.broken.description));
    extracted.rows.push_back({std::string_view(fault.broken.id), levelLabel(fault.broken.level),
                              setLabel(fault.set), std::string_view(location),
                              std::string_view(description)});
  }
  return extracted;
}

}  // namespace accbridge::parser
