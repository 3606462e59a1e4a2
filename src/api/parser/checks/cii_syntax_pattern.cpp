/*
 * Judges one element at a time against the generated tables of cross-industry syntax rules.
 * groupOf picks the element's rule group and drops elements whose rules cannot break; run then
 * counts all the group's paths in one pass and looks only at the rules those counts could break.
 * The two share the group value: its kInHeaderSettlement bit is a flag beside the table index, so
 * it is masked off before the value indexes anything. Faults of table rules are worded in Croatian
 * by describe, while custom rules bring their own text.
 */
#include "api/parser/checks/cii_syntax_rules.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/parser/checks/cii_syntax_contexts.h"
#include "api/parser/checks/cii_syntax_custom.h"
#include "api/parser/checks/cii_syntax_generated.h"
#include "api/parser/checks/cii_syntax_paths.h"

namespace accbridge::parser::checks {

namespace {

using cii_syntax::Context;
using cii_syntax::Form;
using cii_syntax::kGroups;
using cii_syntax::kInHeaderSettlement;
using cii_syntax::SyntaxGroup;
using cii_syntax::SyntaxPath;
using cii_syntax::SyntaxRule;

std::string named(const SyntaxPath& path) {
  return std::string(path.attribute.empty() ? "Element " : "Atribut ") + path.text;
}

// What breaking a table rule means, with the count found where it helps.
std::string describe(const SyntaxRule& rule, const SyntaxGroup& group,
                     const std::array<std::uint32_t, 256>& counts) {
  // Only table rules get here, since run passes on a custom rule's own text, so rule.path names
  // the path that was counted.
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
      // An exactlyOne rule of level error whose path was found twice ends in "smije se pojaviti
      // točno jednom, a pojavljuje se 2 puta."; found nowhere, it gives 0 as the count.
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
    // Listed only to complete the switch.
    case Form::custom:
      break;
  }
  return text;
}

// Holds no data of its own: what a run finds lives in its local tally and in the caller's
// `broken`, so one object can serve every document.
class CiiSyntaxPattern final : public Pattern {
 public:
  RuleSet ruleSet() const override { return RuleSet::en16931; }

  const Starts& starts() const override {
    // Every name and ending cii_syntax::contextOf tests for.
    static const Starts kStarts{
        {Name::rsm_CrossIndustryInvoice,
         Name::rsm_ExchangedDocumentContext,
         Name::rsm_ExchangedDocument,
         Name::udt_DateTimeString,
         Name::ram_SpecifiedTradeSettlementPaymentMeans,
         Name::ram_PostalTradeAddress,
         Name::ram_IncludedNote,
         Name::ram_SpecifiedTradeAllowanceCharge,
         Name::ram_AppliedTradeAllowanceCharge,
         Name::ram_TypeCode,
         Name::ram_CategoryCode,
         Name::ram_IncludedSupplyChainTradeLineItem,
         Name::ram_AssociatedDocumentLineDocument,
         Name::ram_SpecifiedTradeProduct,
         Name::ram_SpecifiedLineTradeAgreement,
         Name::ram_SpecifiedLineTradeSettlement,
         Name::ram_ApplicableHeaderTradeAgreement,
         Name::ram_ApplicableHeaderTradeSettlement,
         Name::ram_ApplicableProductCharacteristic,
         Name::ram_SpecifiedLineTradeDelivery,
         Name::ram_ApplicableHeaderTradeDelivery,
         Name::ram_SpecifiedTradeSettlementHeaderMonetarySummation,
         Name::ram_BillingSpecifiedPeriod},
        false,
        {"DocumentContextParameter", "ReferencedDocument", "Amount", "Quantity", "ID", "TradeTax"}};
    return kStarts;
  }

  // The value is returned with its kInHeaderSettlement bit still set, because run has no ancestors
  // to work that out from again.
  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    const std::optional<Group> found = cii_syntax::contextOf(names, element, ancestors);
    if (!found) return found;
    // Most contexts are leaves (identifiers, amounts, quantities, codes)
    // whose rules forbid attributes of their own: without one they cannot
    // break, and are passed over here rather than run.
    const std::size_t context = *found & ~kInHeaderSettlement;
    // A group with even one rule that looks beyond the context's own attributes has to run,
    // because an element without attributes may still break it.
    if (!cii_syntax::attributesOnly(context) || cii_syntax::anyOwnAttribute(context, element)) {
      return found;
    }
    // The unit rule is a custom one, so its attribute is not among the group's own attribute paths
    // and anyOwnAttribute may miss it. Without this look, a quantity whose only attribute is
    // unitCode would be passed over before its rule ran.
    if (context == static_cast<std::size_t>(Context::quantity) && element.attribute("unitCode") &&
        !cii_syntax::lineBilledQuantity(names, element, ancestors)) {
      return found;
    }
    return std::nullopt;
  }

  void run(Group groupValue, const Site& site, std::vector<Broken>& broken) const override {
    const std::size_t groupIndex = groupValue & ~kInHeaderSettlement;
    const bool inHeaderSettlement = (groupValue & kInHeaderSettlement) != 0;
    const SyntaxGroup& group = kGroups[groupIndex];
    // The tally has to be new for each run: countPaths zeroes the counts of the group's own paths
    // but does not reset reachedCount. Counts past the group's last path stay unset and must not
    // be read.
    cii_syntax::Tally tally;
    cii_syntax::countPaths(site.names, groupIndex, site.node, tally);
    // Takes a rule's index within the group, judges it from the finished counts and records at
    // most one fault.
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
          // Such a rule is filed under rule.path alone, so it is looked at only once that path was
          // reached. With counts of 2 and 0 it keeps; with 1 and 1 it breaks.
          kept = counts[rule.path] == 0 || counts[rule.other] == 0;
          break;
        case Form::absentUnlessTradeTaxOfVatBreakdown:
          // The test is on the context element itself, not on what the path reached.
          kept = counts[rule.path] == 0 || site.names.is(site.node, Name::ram_ApplicableTradeTax);
          break;
        case Form::absentUnlessInHeaderSettlement:
          kept = counts[rule.path] == 0 || inHeaderSettlement;
          break;
        case Form::custom:
          // A value that cannot be read as a number breaks this one rule, with the error's text as
          // the reason, and the group's remaining rules are still judged. Other exceptions pass
          // through to the caller.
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
    // Custom, present and exactlyOne rules can break with nothing found, so no reached path would
    // lead to them. They are filed only in this list, which keeps the second loop from judging
    // them again.
    for (const std::uint8_t r : cii_syntax::rulesAlways(groupIndex)) look(r);
    // A path enters `reached` on its first hit only, and each remaining rule is filed under one
    // path. An atMostOne path hit three times is thus judged once and gives one fault that states
    // 3.
    for (std::size_t i = 0; i < tally.reachedCount; ++i) {
      for (const std::uint8_t r : cii_syntax::rulesOf(groupIndex, tally.reached[i])) look(r);
    }
  }
};

}  // namespace

// Built on the first call and shared from then on; the reference stays good until the program
// ends.
const Pattern& ciiSyntaxPattern() {
  static const CiiSyntaxPattern pattern;
  return pattern;
}

}  // namespace accbridge::parser::checks
