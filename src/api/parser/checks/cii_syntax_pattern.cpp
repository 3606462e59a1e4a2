#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "api/parser/checks/cii_syntax_custom.h"
#include "api/parser/checks/cii_syntax_generated.h"
#include "api/parser/checks/cii_syntax_rules.h"

namespace accbridge::parser::checks {

namespace {

using cii_syntax::Context;
using cii_syntax::Custom;
using cii_syntax::Form;
using cii_syntax::kGroups;
using cii_syntax::Local;
using cii_syntax::StepSpace;
using cii_syntax::SyntaxGroup;
using cii_syntax::SyntaxPath;
using cii_syntax::SyntaxRule;

// A group is the context's index; a trade tax inside the header settlement
// is told apart by this bit, as some of its rules allow there what they
// forbid elsewhere.
constexpr Group kInHeaderSettlement = 0x80;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether the elements above are exactly these, from the document element
// down: the element is at that absolute path.
bool under(const DocumentNames& names, const Ancestors& ancestors,
           std::initializer_list<Name> path) {
  if (ancestors.size() != path.size()) return false;
  std::size_t i = 0;
  for (const Name name : path) {
    if (!names.is(ancestors[i++], name)) return false;
  }
  return true;
}

// The elements above a line: the line is /rsm:CrossIndustryInvoice/
// rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem.
bool underLine(const DocumentNames& names, const Ancestors& ancestors, std::size_t depth) {
  return ancestors.size() == depth && depth >= 3 &&
         names.is(ancestors[0], Name::rsm_CrossIndustryInvoice) &&
         names.is(ancestors[1], Name::rsm_SupplyChainTradeTransaction) &&
         names.is(ancestors[2], Name::ram_IncludedSupplyChainTradeLineItem);
}

bool parentIs(const DocumentNames& names, const Ancestors& ancestors, Name name) {
  return !ancestors.empty() && names.is(ancestors.back(), name);
}

std::optional<Group> group(Context context) { return static_cast<Group>(context); }

// The first of the pattern's contexts the element matches, in the
// artefact's order. The order matters where two match: every ram:TypeCode
// is a //ram:TypeCode before it can be the document's type code, so the
// rules of that later context never run, in the artefact as here.
std::optional<Group> contextOf(const DocumentNames& names, const xml::Element& e,
                               const Ancestors& a) {
  const std::string_view local = e.localName();
  if (names.in(e, Space::rsm)) {
    if (a.empty() && names.is(e, Name::rsm_CrossIndustryInvoice)) return group(Context::invoice);
    if (under(names, a, {Name::rsm_CrossIndustryInvoice})) {
      if (names.is(e, Name::rsm_ExchangedDocumentContext)) return group(Context::documentContext);
      if (names.is(e, Name::rsm_ExchangedDocument)) return group(Context::exchangedDocument);
    }
    if (endsWith(local, "DocumentContextParameter")) return group(Context::contextParameter);
    return std::nullopt;
  }
  if (!names.in(e, Space::ram)) {
    if (endsWith(local, "DocumentContextParameter")) return group(Context::contextParameter);
    if (names.is(e, Name::udt_DateTimeString) && e.attribute("format") == std::string_view("102")) {
      return group(Context::dateString);
    }
    return std::nullopt;
  }
  // A ram element's contexts all end in their name's last letter: the
  // letter picks the few that may match, tried in the artefact's order.
  if (local.empty()) return std::nullopt;
  switch (local.back()) {
    case 's':
      if (names.is(e, Name::ram_SpecifiedTradeSettlementPaymentMeans)) {
        return group(Context::paymentMeans);
      }
      if (names.is(e, Name::ram_PostalTradeAddress)) return group(Context::postalAddress);
      return std::nullopt;
    case 'e':
      if (names.is(e, Name::ram_IncludedNote) &&
          under(names, a, {Name::rsm_CrossIndustryInvoice, Name::rsm_ExchangedDocument})) {
        return group(Context::documentNote);
      }
      if (names.is(e, Name::ram_SpecifiedTradeAllowanceCharge)) {
        return group(Context::allowanceCharge);
      }
      if (names.is(e, Name::ram_AppliedTradeAllowanceCharge) &&
          parentIs(names, a, Name::ram_GrossPriceProductTradePrice)) {
        return group(Context::priceAllowance);
      }
      if (names.is(e, Name::ram_TypeCode)) return group(Context::typeCode);
      if (names.is(e, Name::ram_CategoryCode) && underLine(names, a, 5) &&
          names.is(a[3], Name::ram_SpecifiedLineTradeSettlement) &&
          names.is(a[4], Name::ram_ApplicableTradeTax)) {
        return group(Context::lineCategoryCode);
      }
      return std::nullopt;
    case 'm':
      if (names.is(e, Name::ram_IncludedSupplyChainTradeLineItem) &&
          under(names, a,
                {Name::rsm_CrossIndustryInvoice, Name::rsm_SupplyChainTradeTransaction})) {
        return group(Context::line);
      }
      return std::nullopt;
    case 't':
      if (underLine(names, a, 3)) {
        if (names.is(e, Name::ram_AssociatedDocumentLineDocument)) {
          return group(Context::lineDocument);
        }
        if (names.is(e, Name::ram_SpecifiedTradeProduct)) return group(Context::product);
        if (names.is(e, Name::ram_SpecifiedLineTradeAgreement))
          return group(Context::lineAgreement);
        if (names.is(e, Name::ram_SpecifiedLineTradeSettlement)) {
          return group(Context::lineSettlement);
        }
      }
      if (under(names, a,
                {Name::rsm_CrossIndustryInvoice, Name::rsm_SupplyChainTradeTransaction})) {
        if (names.is(e, Name::ram_ApplicableHeaderTradeAgreement)) {
          return group(Context::headerAgreement);
        }
        if (names.is(e, Name::ram_ApplicableHeaderTradeSettlement)) {
          return group(Context::headerSettlement);
        }
      }
      if (endsWith(local, "ReferencedDocument")) return group(Context::referencedDocument);
      if (endsWith(local, "Amount") && !names.is(e, Name::ram_TaxTotalAmount)) {
        return group(Context::amount);
      }
      return std::nullopt;
    case 'c':
      if (names.is(e, Name::ram_ApplicableProductCharacteristic) && underLine(names, a, 4) &&
          names.is(a[3], Name::ram_SpecifiedTradeProduct)) {
        return group(Context::productCharacteristic);
      }
      return std::nullopt;
    case 'y':
      if (names.is(e, Name::ram_SpecifiedLineTradeDelivery) && underLine(names, a, 3)) {
        return group(Context::lineDelivery);
      }
      if (names.is(e, Name::ram_ApplicableHeaderTradeDelivery) &&
          under(names, a,
                {Name::rsm_CrossIndustryInvoice, Name::rsm_SupplyChainTradeTransaction})) {
        return group(Context::headerDelivery);
      }
      if (endsWith(local, "Quantity")) return group(Context::quantity);
      return std::nullopt;
    case 'n':
      if (names.is(e, Name::ram_SpecifiedTradeSettlementHeaderMonetarySummation) &&
          under(names, a,
                {Name::rsm_CrossIndustryInvoice, Name::rsm_SupplyChainTradeTransaction,
                 Name::ram_ApplicableHeaderTradeSettlement})) {
        return group(Context::monetarySummation);
      }
      return std::nullopt;
    case 'r':
      if (endsWith(local, "DocumentContextParameter")) return group(Context::contextParameter);
      return std::nullopt;
    case 'D':
      if ((names.is(e, Name::ram_ID) &&
           (under(names, a,
                  {Name::rsm_CrossIndustryInvoice, Name::rsm_ExchangedDocumentContext,
                   Name::ram_GuidelineSpecifiedDocumentContextParameter}) ||
            under(names, a, {Name::rsm_CrossIndustryInvoice, Name::rsm_ExchangedDocument}))) ||
          (names.is(e, Name::ram_LineID) && underLine(names, a, 4) &&
           names.is(a[3], Name::ram_AssociatedDocumentLineDocument)) ||
          (names.is(e, Name::ram_SellerAssignedID) && underLine(names, a, 4) &&
           names.is(a[3], Name::ram_SpecifiedTradeProduct))) {
        return group(Context::plainIdentifier);
      }
      if (endsWith(local, "ID")) return group(Context::identifier);
      return std::nullopt;
    case 'x':
      if (endsWith(local, "TradeTax")) {
        Group found = static_cast<Group>(Context::tradeTax);
        for (const xml::Element& ancestor : a) {
          if (names.is(ancestor, Name::ram_ApplicableHeaderTradeSettlement)) {
            found |= kInHeaderSettlement;
            break;
          }
        }
        return found;
      }
      return std::nullopt;
    case 'd':
      if (names.is(e, Name::ram_BillingSpecifiedPeriod)) return group(Context::billingPeriod);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The local names of the rules' paths, found by a child's name in one probe
// or two: an open-addressed table of a power-of-two size, hashed from the
// name's length and its first and last bytes, so that a look costs a few
// loads and one comparison, not a general string hash.
class LocalTable {
 public:
  LocalTable() {
    slots_.fill(kEmpty);
    for (std::size_t i = 0; i < cii_syntax::kLocalNames.size(); ++i) {
      std::size_t slot = hash(cii_syntax::kLocalNames[i]);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & kMask;
      slots_[slot] = static_cast<std::uint16_t>(i);
    }
  }

  bool find(std::string_view name, Local& local) const {
    for (std::size_t slot = hash(name);; slot = (slot + 1) & kMask) {
      const std::uint16_t index = slots_[slot];
      if (index == kEmpty) return false;
      if (cii_syntax::kLocalNames[index] == name) {
        local = static_cast<Local>(index);
        return true;
      }
    }
  }

 private:
  static constexpr std::size_t kSize = 2048;  // over four times the names: short probes
  static constexpr std::size_t kMask = kSize - 1;
  static constexpr std::uint16_t kEmpty = 0xFFFF;
  static_assert(static_cast<std::size_t>(Local::count) * 4 <= kSize, "the table is too full");

  static std::size_t hash(std::string_view name) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    std::memcpy(&head, name.data(), n);
    std::memcpy(&tail, name.data() + name.size() - n, n);
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ name.size();
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(h >> 40) & kMask;
  }

  std::array<std::uint16_t, kSize> slots_;
};

// The rules' paths, looked up by their first step: each group's paths
// grouped by the local name they start with, so that an element's children
// are each looked up once whatever the number of rules.
class PathIndex {
 public:
  PathIndex() {
    for (std::size_t g = 0; g < kGroups.size(); ++g) {
      const SyntaxGroup& syntaxGroup = kGroups[g];
      Starts& starts = starts_[g];
      starts.first.assign(kLocals + 1, 0);
      for (std::size_t p = 0; p < syntaxGroup.pathCount; ++p) {
        const SyntaxPath& path = syntaxGroup.paths[p];
        if (path.length > 0) ++starts.first[static_cast<std::size_t>(path.steps[0].local) + 1];
      }
      for (std::size_t l = 0; l < kLocals; ++l) starts.first[l + 1] += starts.first[l];
      starts.paths.assign(starts.first.back(), 0);
      Rules& rules = rules_[g];
      rules.byPath.assign(syntaxGroup.pathCount, {});
      for (std::size_t r = 0; r < syntaxGroup.ruleCount; ++r) {
        const SyntaxRule& rule = syntaxGroup.rules[r];
        const auto index = static_cast<std::uint8_t>(r);
        if (rule.form == Form::custom || rule.form == Form::present ||
            rule.form == Form::exactlyOne) {
          rules.always.push_back(index);
        } else {
          rules.byPath[rule.path].push_back(index);
        }
      }
      for (std::size_t p = 0; p < syntaxGroup.pathCount; ++p) {
        if (syntaxGroup.paths[p].length == 0)
          rules.ownAttributes.push_back(static_cast<std::uint8_t>(p));
      }
      attributesOnly_[g] = true;
      for (std::size_t r = 0; r < syntaxGroup.ruleCount; ++r) {
        const SyntaxRule& rule = syntaxGroup.rules[r];
        if (rule.form == Form::custom) {
          // Of the hand-written rules, only the one on a quantity's unit
          // reads nothing but an attribute of the context's own.
          if (rule.custom != Custom::dt033) attributesOnly_[g] = false;
        } else if (rule.form != Form::absent || syntaxGroup.paths[rule.path].length != 0) {
          attributesOnly_[g] = false;
        }
      }
      std::vector<std::uint16_t> next(starts.first.begin(), starts.first.end() - 1);
      for (std::size_t p = 0; p < syntaxGroup.pathCount; ++p) {
        const SyntaxPath& path = syntaxGroup.paths[p];
        if (path.length == 0) continue;
        starts.paths[next[static_cast<std::size_t>(path.steps[0].local)]++] =
            static_cast<std::uint8_t>(p);
      }
    }
  }

  // The element's name as a step of the rules' paths, if any path has it.
  bool stepOf(const DocumentNames& names, const xml::Element& element, StepSpace& space,
              Local& local) const {
    if (names.in(element, Space::ram)) {
      space = StepSpace::ram;
    } else if (names.in(element, Space::udt)) {
      space = StepSpace::udt;
    } else {
      return false;
    }
    return locals_.find(element.localName(), local);
  }

  // Whether every rule of the group forbids an attribute of the context's
  // own (the unit of a quantity included, which groupOf looks at itself).
  bool attributesOnly(std::size_t group) const { return attributesOnly_[group]; }

  // The group's paths to an attribute of the context's own.
  const std::vector<std::uint8_t>& ownAttributes(std::size_t group) const {
    return rules_[group].ownAttributes;
  }
  // The group's rules that may break when nothing is found.
  const std::vector<std::uint8_t>& rulesAlways(std::size_t group) const {
    return rules_[group].always;
  }
  // The group's other rules that count the path: they keep while it
  // reaches nothing.
  const std::vector<std::uint8_t>& rulesOf(std::size_t group, std::size_t path) const {
    return rules_[group].byPath[path];
  }

  // The group's paths whose first step is that name.
  std::pair<const std::uint8_t*, const std::uint8_t*> startingWith(std::size_t group,
                                                                   Local local) const {
    const Starts& starts = starts_[group];
    const auto l = static_cast<std::size_t>(local);
    return {starts.paths.data() + starts.first[l], starts.paths.data() + starts.first[l + 1]};
  }

 private:
  static constexpr std::size_t kLocals = static_cast<std::size_t>(Local::count);
  struct Starts {
    std::vector<std::uint16_t> first;  // by local name: where its paths start in `paths`
    std::vector<std::uint8_t> paths;
  };
  LocalTable locals_;
  std::array<Starts, kGroups.size()> starts_;
  std::array<bool, kGroups.size()> attributesOnly_{};
  struct Rules {
    std::vector<std::uint8_t> ownAttributes;
    std::vector<std::uint8_t> always;
    std::vector<std::vector<std::uint8_t>> byPath;
  };
  std::array<Rules, kGroups.size()> rules_;
};

// Whether the context element has any of the attributes its group's rules
// forbid.
bool anyOwnAttribute(std::size_t context, const xml::Element& element) {
  const SyntaxGroup& group = kGroups[context];
  for (std::size_t p = 0; p < group.pathCount; ++p) {
    const SyntaxPath& path = group.paths[p];
    if (path.length == 0 && element.attribute(path.attribute)) return true;
  }
  return false;
}

// A line's billed quantity: whatever else, the unit it has keeps the rule
// that allows a unit on a quantity only when some line's billed quantity
// has one.
bool lineBilledQuantity(const DocumentNames& names, const xml::Element& element,
                        const Ancestors& ancestors) {
  return names.is(element, Name::ram_BilledQuantity) && underLine(names, ancestors, 4) &&
         names.is(ancestors[3], Name::ram_SpecifiedLineTradeDelivery);
}

const PathIndex& pathIndex() {
  static const PathIndex index;
  return index;
}

// How many elements (or attributes) each of a group's paths reaches, and
// which paths reach any: only their rules, and those that break on nothing
// found, need a look.
struct Tally {
  std::array<std::uint32_t, 256> counts;
  std::array<std::uint8_t, 256> reached;
  std::size_t reachedCount = 0;

  void add(std::uint8_t path) {
    if (counts[path]++ == 0) reached[reachedCount++] = path;
  }
};

// Adds to each path's count the elements (or attributes) it reaches at
// `step` below `parent`, for the paths among `candidates` whose earlier
// steps led to `parent`.
void countFrom(const DocumentNames& names, const PathIndex& index, const SyntaxGroup& group,
               const xml::Element& parent, std::size_t step, const std::uint8_t* candidates,
               std::size_t candidateCount, Tally& tally) {
  for (const xml::Element child : parent.children()) {
    StepSpace space;
    Local local;
    if (!index.stepOf(names, child, space, local)) continue;
    std::array<std::uint8_t, 256> next;
    std::size_t nextCount = 0;
    for (std::size_t i = 0; i < candidateCount; ++i) {
      const SyntaxPath& path = group.paths[candidates[i]];
      if (path.steps[step].local != local || path.steps[step].space != space) continue;
      if (path.length == step + 1) {
        if (path.attribute.empty() || child.attribute(path.attribute)) tally.add(candidates[i]);
      } else {
        next[nextCount++] = candidates[i];
      }
    }
    if (nextCount > 0)
      countFrom(names, index, group, child, step + 1, next.data(), nextCount, tally);
  }
}

// How many elements (or attributes) each of the group's paths reaches below
// the context: one look at each child, and further down only where a path
// leads.
void countPaths(const DocumentNames& names, std::size_t groupIndex, const xml::Element& node,
                Tally& tally) {
  const SyntaxGroup& group = kGroups[groupIndex];
  const PathIndex& index = pathIndex();
  std::fill_n(tally.counts.begin(), group.pathCount, 0);
  for (const std::uint8_t p : index.ownAttributes(groupIndex)) {
    if (node.attribute(group.paths[p].attribute)) tally.add(p);
  }
  for (const xml::Element child : node.children()) {
    StepSpace space;
    Local local;
    if (!index.stepOf(names, child, space, local)) continue;
    const auto [begin, end] = index.startingWith(groupIndex, local);
    if (begin == end) continue;
    std::array<std::uint8_t, 256> next;
    std::size_t nextCount = 0;
    for (const std::uint8_t* p = begin; p != end; ++p) {
      const SyntaxPath& path = group.paths[*p];
      if (path.steps[0].space != space) continue;
      if (path.length == 1) {
        if (path.attribute.empty() || child.attribute(path.attribute)) tally.add(*p);
      } else {
        next[nextCount++] = *p;
      }
    }
    if (nextCount > 0) countFrom(names, index, group, child, 1, next.data(), nextCount, tally);
  }
}

std::string named(const SyntaxPath& path) {
  return std::string(path.attribute.empty() ? "Element " : "Atribut ") + path.text;
}

// What breaking a table rule means, with the count found where it helps.
std::string describe(const SyntaxRule& rule, const SyntaxGroup& group,
                     const std::array<std::uint32_t, 256>& counts) {
  const SyntaxPath& path = group.paths[rule.path];
  const bool error = rule.level == Level::error;
  std::string text = named(path);
  switch (rule.form) {
    case Form::absent:
      return text + (error ? " ne smije biti naveden." : " ne bi trebao biti naveden.");
    case Form::present:
      return text + (error ? " mora biti naveden." : " trebao bi biti naveden.");
    case Form::atMostOne:
    case Form::exactlyOne:
      text += error ? " smije se pojaviti " : " trebao bi se pojaviti ";
      text += rule.form == Form::atMostOne ? "najviše jednom" : "točno jednom";
      text += ", a pojavljuje se " + std::to_string(counts[rule.path]) + " puta.";
      return text;
    case Form::notBoth:
      return "Elementi " + std::string(path.text) + " i " + group.paths[rule.other].text +
             (error ? " ne smiju biti navedeni zajedno." : " ne bi trebali biti navedeni zajedno.");
    case Form::absentUnlessTradeTaxOfVatBreakdown:
      return text + (error ? " smije" : " trebao bi") +
             " biti naveden samo u raščlambi PDV-a (ram:ApplicableTradeTax).";
    case Form::absentUnlessInHeaderSettlement:
      return text + (error ? " smije" : " trebao bi") +
             " biti naveden samo na razini računa, unutar ram:ApplicableHeaderTradeSettlement.";
    case Form::custom:
      break;
  }
  return text;
}

class CiiSyntaxPattern final : public Pattern {
 public:
  RuleSet ruleSet() const override { return RuleSet::en16931; }

  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    const std::optional<Group> found = contextOf(names, element, ancestors);
    if (!found) return found;
    // Most contexts are leaves (identifiers, amounts, quantities, codes)
    // whose rules forbid attributes of their own: without one they cannot
    // break, and are passed over here rather than run.
    const std::size_t context = *found & ~kInHeaderSettlement;
    if (!pathIndex().attributesOnly(context) || anyOwnAttribute(context, element)) return found;
    if (context == static_cast<std::size_t>(Context::quantity) && element.attribute("unitCode") &&
        !lineBilledQuantity(names, element, ancestors)) {
      return found;
    }
    return std::nullopt;
  }

  void run(Group groupValue, const Site& site, std::vector<Broken>& broken) const override {
    const std::size_t groupIndex = groupValue & ~kInHeaderSettlement;
    const bool inHeaderSettlement = (groupValue & kInHeaderSettlement) != 0;
    const SyntaxGroup& group = kGroups[groupIndex];
    Tally tally;
    countPaths(site.names, groupIndex, site.node, tally);
    const PathIndex& index = pathIndex();
    const auto look = [&](std::uint8_t r) {
      const SyntaxRule& rule = group.rules[r];
      const auto& counts = tally.counts;
      bool kept = true;
      std::string why;
      switch (rule.form) {
        case Form::absent:
          kept = counts[rule.path] == 0;
          break;
        case Form::present:
          kept = counts[rule.path] > 0;
          break;
        case Form::atMostOne:
          kept = counts[rule.path] <= 1;
          break;
        case Form::exactlyOne:
          kept = counts[rule.path] == 1;
          break;
        case Form::notBoth:
          kept = counts[rule.path] == 0 || counts[rule.other] == 0;
          break;
        case Form::absentUnlessTradeTaxOfVatBreakdown:
          kept = counts[rule.path] == 0 || site.names.is(site.node, Name::ram_ApplicableTradeTax);
          break;
        case Form::absentUnlessInHeaderSettlement:
          kept = counts[rule.path] == 0 || inHeaderSettlement;
          break;
        case Form::custom:
          try {
            kept = cii_syntax::keepsCustom(rule.custom, site, why);
          } catch (const NotANumber& error) {
            kept = false;
            why = error.what();
          }
          break;
      }
      if (kept) return;
      // The rule's place in the group orders the faults at one place,
      // whatever order they are found in here.
      broken.push_back(
          {rule.id, rule.level, r,
           rule.form == Form::custom ? std::move(why) : describe(rule, group, counts)});
    };
    for (const std::uint8_t r : index.rulesAlways(groupIndex)) look(r);
    for (std::size_t i = 0; i < tally.reachedCount; ++i) {
      for (const std::uint8_t r : index.rulesOf(groupIndex, tally.reached[i])) look(r);
    }
  }
};

}  // namespace

const Pattern& ciiSyntaxPattern() {
  static const CiiSyntaxPattern pattern;
  return pattern;
}

}  // namespace accbridge::parser::checks
