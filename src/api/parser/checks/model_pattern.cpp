#include "api/parser/checks/model_pattern.h"

#include <algorithm>
#include <array>
#include <string>

#include "api/parser/checks/model_rules.h"

namespace accbridge::parser::checks {

// The rules grouped by the context they run on, each group in catalogue
// order.
struct ModelPattern::Catalogue {
  explicit Catalogue(const std::vector<Rule>& rules) : all(rules) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      byContext[static_cast<std::size_t>(rules[i].context)].push_back(i);
    }
  }
  const std::vector<Rule>& all;
  std::array<std::vector<std::size_t>, static_cast<std::size_t>(Context::count)> byContext;
};

const ModelPattern::Catalogue& ModelPattern::catalogueOf(const std::vector<Rule>& rules) {
  static const Catalogue ubl(modelRules());
  static const Catalogue cii(ciiModelRules());
  return &rules == &ciiModelRules() ? cii : ubl;
}

ModelPattern::ModelPattern(const Binding& binding, const std::vector<Rule>& rules)
    : binding_(binding), catalogue_(catalogueOf(rules)), cii_(&binding == &ciiBinding()) {}

namespace {

// The contexts' names and those a document reader needs, each once.
std::vector<Name> withNames(std::vector<Name> names, const std::vector<Name>& more) {
  for (const Name name : more) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

}  // namespace

const Starts& ModelPattern::starts() const {
  static const Starts ubl{withNames(ublBinding().contextNames(), VatCategoryReader::names())};
  static const Starts cii{withNames(ciiBinding().contextNames(), CiiVatCategoryReader::names())};
  return &binding_ == &ciiBinding() ? cii : ubl;
}

std::optional<Group> ModelPattern::groupOf(const DocumentNames& names, const xml::Element& element,
                                           const Ancestors& ancestors) const {
  if (cii_) {
    ciiVatCategories_.see(names, element, ancestors);
  } else {
    vatCategories_.see(names, element, ancestors);
  }
  const std::optional<Context> context = binding_.contextOf(names, element, ancestors);
  if (!context) return std::nullopt;
  return static_cast<Group>(*context);
}

bool ModelPattern::linesAre(Group group) const {
  return group == static_cast<Group>(Context::line);
}

void ModelPattern::run(Group group, const Site& site, std::vector<Broken>& broken) const {
  // Every element has been seen by now: the rules run after the walk.
  if (cii_) {
    keepCiiVatCategories(facts_, ciiVatCategories_);
  } else {
    keepVatCategories(facts_, vatCategories_);
  }
  const Scope scope{site.document, site.names,       binding_,   site.invoice, site.node,
                    site.parent,   site.grandparent, site.lines, facts_};
  // What a rule found is kept only when it breaks: one string serves every
  // rule of the context, emptied before each.
  std::string why;
  for (const std::size_t index : catalogue_.byContext[group]) {
    const Rule& rule = catalogue_.all[index];
    why.clear();
    bool kept = true;
    try {
      kept = rule.check(scope, why);
    } catch (const NotANumber& error) {
      kept = false;
      why = error.what();
    }
    if (kept) continue;
    std::string description = rule.description;
    if (!why.empty()) {
      description += ' ';
      description += why;
      description += '.';
    }
    broken.push_back({rule.id, rule.level, index, std::move(description)});
  }
}

}  // namespace accbridge::parser::checks
