/*
 * Builds the table of VAT category checks for a cross-industry invoice, pairing a rule id and a
 * context with a function that returns true when the rule holds. A check that fails may put a
 * reason into why. The counting, party, split payment and standing-alone checks read the document
 * summary from ciiVatCategoriesOf, while the base checks add up amounts by walking the invoice
 * again through categorySum. A check made for one category first compares the code at its context
 * and returns true for another one, so rows of different categories can share a context without
 * disturbing each other.
 */
#include "api/parser/checks/cii_vat_category_rules.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/cii_vat_categories.h"
#include "api/parser/checks/double_values.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

constexpr Name kTransaction = Name::rsm_SupplyChainTradeTransaction;
constexpr Name kAgreement = Name::ram_ApplicableHeaderTradeAgreement;
constexpr Name kSettlement = Name::ram_ApplicableHeaderTradeSettlement;

// Counts taxes, not codes: the break leaves a tax after its first match, so a tax that lists 'S'
// twice adds one. Codes are compared as written, so 's' or ' S' is not 'S'.
std::size_t count(const Scope& scope, TaxUse::Where where, std::string_view code) {
  std::size_t n = 0;
  for (const TaxUse& use : ciiVatCategoriesOf(scope).taxes) {
    if (use.where != where) continue;
    for (const std::string_view each : use.codes) {
      if (each == code) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// The forms of the rule that a used category has its breakdown.
enum class BreakdownForm : std::uint8_t { twoOrNone, exactlyOne, oneIfAny };

template <BreakdownForm form>
bool breakdownKept(const Scope& scope, std::string_view code, std::string& why) {
  // Taxes placed as Where::other enter none of the three counts, so a code used only there counts
  // as unused for these rules.
  const std::size_t breakdowns = count(scope, TaxUse::Where::breakdown, code);
  const std::size_t lines = count(scope, TaxUse::Where::line, code);
  const std::size_t others = count(scope, TaxUse::Where::allowanceCharge, code);
  bool kept = false;
  switch (form) {
    // Lines and allowances or charges are tested apart, each against the same breakdowns. One line
    // and one breakdown make 1 + 1 = 2 and hold; one line with no breakdown makes 1 and fails;
    // with no lines the first half holds whatever the breakdowns.
    case BreakdownForm::twoOrNone:
      kept = (lines + breakdowns >= 2 || lines == 0) && (others + breakdowns >= 2 || others == 0);
      break;
    // Works in both directions: a code used on one line with 0 or 2 breakdowns fails, and so does
    // a single breakdown whose code no line, allowance or charge uses.
    case BreakdownForm::exactlyOne:
      kept = (breakdowns == 0 && lines == 0 && others == 0) ||
             (breakdowns == 1 && (lines > 0 || others > 0));
      break;
    // Looser than exactlyOne in one case: with 0 breakdowns it holds even when lines use the code.
    // Once a breakdown exists it must be the only one and the code must be in use.
    case BreakdownForm::oneIfAny:
      kept = breakdowns == 0 || (breakdowns == 1 && (lines > 0 || others > 0));
      break;
  }
  if (!kept)
    why = "Rekapitulacija te kategorije navedena je " + std::to_string(breakdowns) + " puta";
  return kept;
}

// The form and the code are template arguments, so each pair becomes a function of its own with
// the plain (scope, why) signature that the table's rows share.
template <BreakdownForm form, const char* code>
bool breakdownRule(const Scope& scope, std::string& why) {
  return breakdownKept<form>(scope, code, why);
}

// What a category asks of the parties' identifiers.
enum class Needs : std::uint8_t {
  sellerAtPlace,
  reverseCharge,
  intraCommunity,
  sellerVat,
  noVatIds
};

// Flags ending in AtPlace demand the registration at its place in the agreement; those without it
// accept one anywhere in the document. Swapping one for the other changes which invoices pass, so
// keep each case's choice.
bool needsMet(const Scope& scope, Needs needs) {
  const CiiVatCategories& s = ciiVatCategoriesOf(scope);
  switch (needs) {
    case Needs::sellerAtPlace:
      return s.sellerVatOrTaxAtPlace || s.representativeVatAtPlace;
    // Both sides must be identified: a seller or representative registration alone is not enough,
    // and for the buyer a legal organisation serves as well as a VAT registration.
    case Needs::reverseCharge:
      return (s.sellerVatOrTax || s.representativeVat) && (s.buyerVat || s.buyerLegal);
    // Stricter than reverse charge on both sides: the seller's 'FC' tax registration does not
    // count here, nor does the buyer's legal organisation.
    case Needs::intraCommunity:
      return (s.sellerVat || s.representativeVat) && s.buyerVat;
    case Needs::sellerVat:
      return s.sellerVat || s.representativeVat;
    // The reverse of the other cases, since finding an identifier breaks the rule. The seller and
    // the representative are looked at only at their place, the buyer anywhere.
    case Needs::noVatIds:
      return !s.sellerVatAtPlace && !s.representativeVatAtPlace && !s.buyerVat;
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  return true;
}

// On a line's, an allowance's or a charge's category of the code.
template <Needs needs, const char* code>
bool partiesKept(const Scope& scope, std::string&) {
  // A line, allowance or charge of another category passes here, before the parties are looked at.
  // The comparison is by content, as code is a character array.
  if (ciiVatCategoryOf(scope.names, scope.node) != std::string_view(code)) return true;
  return needsMet(scope, needs);
}

// The breakdown's category, and the tax that holds it: the context is the
// category code (its parent the tax) or, for 'L', 'M' and 'O', the tax.
std::string_view categoryOf(const Scope& scope) {
  // When the context is the code itself its text is taken as written; an element without text
  // gives an empty view, which equals none of the codes the checks are made for.
  if (scope.names.is(scope.node, Name::ram_CategoryCode)) {
    return scope.node.text().value_or(std::string_view());
  }
  // The codes form the outer loop, so their order decides and not the document's: a tax holding
  // 'M' and then 'L' is read as 'L'. The view returned points to a string literal and so stays
  // valid after the call.
  for (const std::string_view code : {"L", "M", "O"}) {
    for (const xml::Element child : scope.node.children()) {
      if (scope.names.is(child, Name::ram_CategoryCode) &&
          child.text().value_or(std::string_view()) == code) {
        return code;
      }
    }
  }
  // A tax context with none of the three codes ends here with an empty view, and the breakdown
  // checks then return true for it.
  return {};
}

// Gives the element whose children are the base, the VAT amount, the rate and the exemption
// reason, whichever of the two contexts the check runs on. A category code without a parent falls
// back to the node itself.
const xml::Element& taxOf(const Scope& scope) {
  return scope.names.is(scope.node, Name::ram_CategoryCode) && scope.parent ? *scope.parent
                                                                            : scope.node;
}

// A decimal as a double (a decimal compared with an untyped value is).
double asDouble(const Decimal& value) { return std::strtod(value.toString().c_str(), nullptr); }

// round(sum(...) * 10 * 10) div 100 of decimals.
Decimal cents(const Decimal& value) { return value.roundedToCents(); }

// True if any category code child matches, not just the first; a child without text is compared as
// an empty string.
bool hasCode(const Scope& scope, const xml::Element& tax, std::string_view code) {
  bool found = false;
  scope.names.each(tax, Path{Name::ram_CategoryCode}, [&](const xml::Element& c) {
    if (c.text().value_or(std::string_view()) == code) found = true;
  });
  return found;
}

// Compares as decimals, not as text, and is satisfied by any one of the tax's rates.
bool hasRate(const Scope& scope, const xml::Element& tax, const Decimal& rate) {
  bool found = false;
  scope.names.each(tax, Path{Name::ram_RateApplicablePercent}, [&](const xml::Element& p) {
    if (castDecimal(p, "BT-152") == rate) found = true;
  });
  return found;
}

// The lines' net amounts of the category (and rate), rounded to cents, plus
// the charges' and less the allowances' first amounts, each sum rounded.
Decimal categorySum(const Scope& scope, std::string_view code, const std::optional<Decimal>& rate) {
  Decimal lines;
  scope.names.each(scope.invoice,
                   Path{kTransaction, Name::ram_IncludedSupplyChainTradeLineItem,
                        Name::ram_SpecifiedLineTradeSettlement},
                   [&](const xml::Element& settlement) {
                     // A line is taken whole or not at all: one tax with the code is enough, and
                     // its net amount is then added once however many of its taxes match.
                     bool matches = false;
                     scope.names.each(settlement, Path{Name::ram_ApplicableTradeTax},
                                      [&](const xml::Element& tax) {
                                        if (hasCode(scope, tax, code)) matches = true;
                                      });
                     // The rate is a second, separate condition over all the line's taxes, so the
                     // tax that has the rate need not be the one that has the code. Without a rate
                     // this step is skipped and the code alone decides.
                     if (matches && rate) {
                       matches = false;
                       scope.names.each(settlement, Path{Name::ram_ApplicableTradeTax},
                                        [&](const xml::Element& tax) {
                                          if (hasRate(scope, tax, *rate)) matches = true;
                                        });
                     }
                     if (!matches) return;
                     scope.names.each(settlement,
                                      Path{Name::ram_SpecifiedTradeSettlementLineMonetarySummation,
                                           Name::ram_LineTotalAmount},
                                      [&](const xml::Element& net) {
                                        lines = lines + castDecimal(net, "BT-131");
                                      });
                   });
  Decimal charges;
  Decimal allowances;
  scope.names.each(
      scope.invoice, Path{kTransaction, kSettlement, Name::ram_SpecifiedTradeAllowanceCharge},
      [&](const xml::Element& item) {
        // Two flags rather than one, because an item without an indicator is neither a charge nor
        // an allowance and must stay out of both sums.
        bool charge = false;
        bool allowance = false;
        scope.names.each(item, Path{Name::ram_ChargeIndicator, Name::udt_Indicator},
                         [&](const xml::Element& indicator) {
                           (castBoolean(indicator, "BT-92/BT-99 oznaka") ? charge : allowance) =
                               true;
                         });
        if (!charge && !allowance) return;
        bool matches = false;
        scope.names.each(item, Path{Name::ram_CategoryTradeTax}, [&](const xml::Element& tax) {
          if (hasCode(scope, tax, code)) matches = true;
        });
        if (matches && rate) {
          matches = false;
          scope.names.each(item, Path{Name::ram_CategoryTradeTax}, [&](const xml::Element& tax) {
            if (hasRate(scope, tax, *rate)) matches = true;
          });
        }
        if (!matches) return;
        // An item without an amount adds nothing and does not fail the rule.
        const auto amount = scope.names.child(item, Name::ram_ActualAmount);
        if (!amount) return;
        const Decimal value = castDecimal(*amount, "BT-92/BT-99");
        if (charge) charges = charges + value;
        if (allowance) allowances = allowances + value;
      });
  // Rounding comes before adding, and the order shows in the result: lines of 10.004 and charges
  // of 5.004 give 10.00 + 5.00 = 15.00, while rounding their total of 15.008 would give 15.01.
  return cents(lines) + cents(charges) - cents(allowances);
}

// The base, as doubles, within one unit of the category's sum.
template <const char* code>
bool baseWithinOne(const Scope& scope, std::string& why) {
  if (categoryOf(scope) != std::string_view(code)) return true;
  const auto base = scope.names.child(taxOf(scope), Name::ram_BasisAmount);
  // A breakdown without a base breaks the rule, and why is left as it was.
  if (!base) return false;
  const double value = castDouble(*base, "BT-116");
  // No rate is passed, so amounts of the category are summed together whatever their rates.
  const Decimal sum = categorySum(scope, code, std::nullopt);
  const double expected = asDouble(sum);
  // Both bounds are exclusive. For a sum of 100.00 a base of 100.99 holds, but 101.00 does not,
  // since 101 - 1 is not below 100.
  if (value - 1 < expected && value + 1 > expected) return true;
  why = "Zbroj je " + sum.toString();
  return false;
}

// ram:BasisAmount = the category's sum, any base, as doubles.
template <const char* code>
bool baseEqual(const Scope& scope, std::string& why) {
  if (categoryOf(scope) != std::string_view(code)) return true;
  const Decimal sum = categorySum(scope, code, std::nullopt);
  bool kept = false;
  // Unlike baseWithinOne there is no tolerance: a sum of 100.00 is not met by 99.99. One equal
  // base among several is enough, and a tax with no base fails.
  scope.names.each(taxOf(scope), Path{Name::ram_BasisAmount}, [&](const xml::Element& base) {
    if (castDouble(base, "BT-116") == asDouble(sum)) kept = true;
  });
  if (!kept) why = "Zbroj je " + sum.toString();
  return kept;
}

// For each rate of the breakdown's settlement (../ram:RateApplicablePercent
// of the category code: the tax's rates), the base equals the category's
// and rate's sum.
template <const char* code>
bool basePerRate(const Scope& scope, std::string& why) {
  // The rates and bases are read from the parent, so the rule holds when there is none to read
  // from.
  if (categoryOf(scope) != std::string_view(code) || !scope.parent) return true;
  bool kept = true;
  // With lines of 100 at 25 % and 40 at 13 %, the breakdown at 25 % needs a base of 100 and the
  // one at 13 % a base of 40; 140 would fit neither. A breakdown without a rate holds, as there is
  // nothing to compare.
  scope.names.each(
      *scope.parent, Path{Name::ram_RateApplicablePercent}, [&](const xml::Element& percent) {
        // The walk goes on after a failure, so later rates are passed over here; why then keeps
        // the sum of the first rate that failed.
        if (!kept) return;
        const Decimal rate = castDecimal(percent, "BT-119");
        const Decimal sum = categorySum(scope, code, rate);
        bool equal = false;
        scope.names.each(*scope.parent, Path{Name::ram_BasisAmount}, [&](const xml::Element& base) {
          if (castDouble(base, "BT-116") == asDouble(sum)) {
            equal = true;
          }
        });
        if (!equal) {
          kept = false;
          why = "Zbroj je " + sum.toString();
        }
      });
  return kept;
}

// Needs at least one VAT amount equal to zero, so a breakdown that leaves the amount out fails as
// well.
template <const char* code>
bool vatZero(const Scope& scope, std::string&) {
  if (categoryOf(scope) != std::string_view(code)) return true;
  bool zero = false;
  scope.names.each(taxOf(scope), Path{Name::ram_CalculatedAmount}, [&](const xml::Element& a) {
    if (castDouble(a, "BT-117") == 0) zero = true;
  });
  return zero;
}

// round(abs(base) * rate) div 100 against the VAT amount, one unit either
// way, as doubles.
template <const char* code>
bool vatFromRate(const Scope& scope, std::string& why) {
  if (categoryOf(scope) != std::string_view(code)) return true;
  const xml::Element& tax = taxOf(scope);
  const auto amount = scope.names.child(tax, Name::ram_CalculatedAmount);
  const auto base = scope.names.child(tax, Name::ram_BasisAmount);
  const auto percent = scope.names.child(tax, Name::ram_RateApplicablePercent);
  // All three values are needed; if one is missing the rule is broken without a reason text.
  if (!amount || !base || !percent) return false;
  const Decimal vat = castDecimal(*amount, "BT-117").abs();
  // The base and the VAT amount lose their signs, so a negative breakdown is tested like a
  // positive one. Multiplying by the percentage, not by a hundredth of it, gives a product already
  // counted in cents.
  const double product =
      asDouble(castDecimal(*base, "BT-116").abs()) * castDouble(*percent, "BT-119");
  // Rounds the cents half up, then returns to whole units: a base of 33.33 at 25 gives 833.25,
  // floor 833, remainder 0.25, so 8.33 is expected.
  const double floor = std::floor(product);
  const double expected = (product - floor >= 0.5 ? floor + 1 : floor) / 100;
  const Decimal one = Decimal::fromInteger(1);
  // The unit is added and taken away as a decimal, before the conversion to double. Both bounds
  // are exclusive: with 8.33 expected, 7.34 and 9.32 hold while 7.33 and 9.33 do not.
  if (asDouble(vat - one) < expected && asDouble(vat + one) > expected) return true;
  why = "BT-117 je " + vat.toString();
  return false;
}

// One function serves both directions: with required true, a reason or a reason code must be
// there; with false, neither may be. Only the presence of the elements counts, not their text.
template <const char* code, bool required>
bool exemption(const Scope& scope, std::string&) {
  if (categoryOf(scope) != std::string_view(code)) return true;
  const xml::Element& tax = taxOf(scope);
  const bool given = scope.names.child(tax, Name::ram_ExemptionReason) ||
                     scope.names.child(tax, Name::ram_ExemptionReasonCode);
  return given == required;
}

template <const char* code>
bool alwaysKeptFor(const Scope&, std::string&) {
  return true;
}

// The codes are named arrays because a string literal cannot be a template argument, whereas the
// address of an array at namespace scope can.
constexpr char kAE[] = "AE";
constexpr char kL[] = "L";
constexpr char kM[] = "M";
constexpr char kE[] = "E";
constexpr char kG[] = "G";
constexpr char kK[] = "K";
constexpr char kO[] = "O";
constexpr char kS[] = "S";
constexpr char kZ[] = "Z";

bool intraCommunityDelivery(const Scope& scope, std::string&) {
  if (categoryOf(scope) != "K") return true;
  // A delivery date settles the rule at once; the invoicing period is looked at only without one.
  // In both cases the element's presence is enough, and its value is not read.
  if (scope.names.first(scope.invoice,
                        Path{kTransaction, Name::ram_ApplicableHeaderTradeDelivery,
                             Name::ram_ActualDeliverySupplyChainEvent, Name::ram_OccurrenceDateTime,
                             Name::udt_DateTimeString})) {
    return true;
  }
  // ../../ram:BillingSpecifiedPeriod: the settlement's period.
  if (!scope.grandparent) return false;
  // categoryOf yields 'K' only when the context is the code itself, so the parent is the tax and
  // the grandparent is what holds the tax. Either end of the period will do; both are not needed.
  return scope.names.first(*scope.grandparent,
                           Path{Name::ram_BillingSpecifiedPeriod, Name::ram_StartDateTime}) ||
         scope.names.first(*scope.grandparent,
                           Path{Name::ram_BillingSpecifiedPeriod, Name::ram_EndDateTime});
}

// Asks only that a ship-to country is given; which country it is plays no part.
bool intraCommunityCountry(const Scope& scope, std::string&) {
  if (categoryOf(scope) != "K") return true;
  return scope.names
      .first(scope.invoice,
             Path{kTransaction, Name::ram_ApplicableHeaderTradeDelivery, Name::ram_ShipToTradeParty,
                  Name::ram_PostalTradeAddress, Name::ram_CountryID})
      .has_value();
}

// not(//name[ram:CategoryCode != 'O']): no tax of that kind anywhere with
// a code other than 'O'.
template <TaxUse::Where where>
bool notSubjectAlone(const Scope& scope, std::string&) {
  // Runs only from a breakdown of 'O', yet looks at the taxes of the whole document, so a foreign
  // code far from this breakdown breaks the rule here.
  if (categoryOf(scope) != "O") return true;
  for (const TaxUse& use : ciiVatCategoriesOf(scope).taxes) {
    // The argument picks between two groups, not four: allowanceCharge means just those, and
    // another value means all the rest. The rows that pass breakdown therefore cover lines and
    // other taxes too.
    const bool kind = where == TaxUse::Where::allowanceCharge
                          ? use.where == TaxUse::Where::allowanceCharge
                          : use.where != TaxUse::Where::allowanceCharge;
    if (!kind) continue;
    // Each code of a tax must be 'O', so a tax that lists both 'O' and 'S' fails.
    for (const std::string_view code : use.codes) {
      if (code != "O") return false;
    }
  }
  return true;
}

// Split payment is for domestic Italian invoices only, and excludes the
// standard rate.
bool splitPaymentDomestic(const Scope& scope, std::string&) {
  const CiiVatCategories& s = ciiVatCategoriesOf(scope);
  // Holds trivially without split payment. With it, one country code other than 'IT' anywhere,
  // even in the address of a third party, breaks the rule.
  return !s.splitPayment || !s.countryOtherThanItaly;
}

// The two codes may stand in unrelated places: a 'B' on one line and an 'S' on another are enough
// to break the rule.
bool splitPaymentWithoutStandard(const Scope& scope, std::string&) {
  const CiiVatCategories& s = ciiVatCategoriesOf(scope);
  return !s.splitPayment || !s.standard;
}

// Short names for the table's context column. They are not category codes: L is the context of a
// line's category, while the code 'L' is kL.
constexpr Context I = Context::invoice;
constexpr Context L = Context::lineVatCategory;
constexpr Context A = Context::allowanceVatCategory;
constexpr Context C = Context::chargeVatCategory;
constexpr Context B = Context::breakdownVatCategory;

}  // namespace

const std::vector<CiiCheck>& ciiVatCategoryChecks() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // Nothing ties an id to its template arguments, so a new row needs care: the IC ids go with kK,
  // the AF ids with kL and the AG ids with kM. Row order within a context is part of what callers
  // are promised.
  static const std::vector<CiiCheck> checks = {
      {"BR-S-01", I, &breakdownRule<BreakdownForm::twoOrNone, kS>},
      {"BR-Z-01", I, &breakdownRule<BreakdownForm::exactlyOne, kZ>},
      {"BR-E-01", I, &breakdownRule<BreakdownForm::exactlyOne, kE>},
      {"BR-AE-01", I, &breakdownRule<BreakdownForm::exactlyOne, kAE>},
      {"BR-IC-01", I, &breakdownRule<BreakdownForm::exactlyOne, kK>},
      {"BR-G-01", I, &breakdownRule<BreakdownForm::exactlyOne, kG>},
      {"BR-O-01", I, &breakdownRule<BreakdownForm::oneIfAny, kO>},
      {"BR-AF-01", I, &breakdownRule<BreakdownForm::twoOrNone, kL>},
      {"BR-AG-01", I, &breakdownRule<BreakdownForm::twoOrNone, kM>},
      {"BR-B-01", I, &splitPaymentDomestic},
      {"BR-B-02", I, &splitPaymentWithoutStandard},
      // The categories' groups in the artefact's order: AE, AF, AG, E, G,
      // IC, O, S, Z.
      {"BR-AE-03", A, &partiesKept<Needs::reverseCharge, kAE>},
      {"BR-AE-04", C, &partiesKept<Needs::reverseCharge, kAE>},
      {"BR-AE-02", L, &partiesKept<Needs::reverseCharge, kAE>},
      {"BR-AF-02", L, &partiesKept<Needs::sellerAtPlace, kL>},
      {"BR-AF-03", A, &partiesKept<Needs::sellerAtPlace, kL>},
      {"BR-AF-04", C, &partiesKept<Needs::sellerAtPlace, kL>},
      {"BR-AG-02", L, &partiesKept<Needs::sellerAtPlace, kM>},
      {"BR-AG-03", A, &partiesKept<Needs::sellerAtPlace, kM>},
      {"BR-AG-04", C, &partiesKept<Needs::sellerAtPlace, kM>},
      {"BR-E-03", A, &partiesKept<Needs::sellerAtPlace, kE>},
      {"BR-E-04", C, &partiesKept<Needs::sellerAtPlace, kE>},
      {"BR-E-02", L, &partiesKept<Needs::sellerAtPlace, kE>},
      {"BR-G-03", A, &partiesKept<Needs::sellerVat, kG>},
      {"BR-G-04", C, &partiesKept<Needs::sellerVat, kG>},
      {"BR-G-02", L, &partiesKept<Needs::sellerVat, kG>},
      {"BR-IC-03", A, &partiesKept<Needs::intraCommunity, kK>},
      {"BR-IC-04", C, &partiesKept<Needs::intraCommunity, kK>},
      {"BR-IC-02", L, &partiesKept<Needs::intraCommunity, kK>},
      {"BR-O-03", A, &partiesKept<Needs::noVatIds, kO>},
      {"BR-O-04", C, &partiesKept<Needs::noVatIds, kO>},
      {"BR-O-02", L, &partiesKept<Needs::noVatIds, kO>},
      {"BR-S-02", L, &partiesKept<Needs::sellerAtPlace, kS>},
      {"BR-S-03", A, &partiesKept<Needs::sellerAtPlace, kS>},
      {"BR-S-04", C, &partiesKept<Needs::sellerAtPlace, kS>},
      {"BR-Z-03", A, &partiesKept<Needs::sellerAtPlace, kZ>},
      {"BR-Z-04", C, &partiesKept<Needs::sellerAtPlace, kZ>},
      {"BR-Z-02", L, &partiesKept<Needs::sellerAtPlace, kZ>},
      {"BR-AE-08", B, &baseWithinOne<kAE>},
      {"BR-AE-09", B, &vatZero<kAE>},
      {"BR-AE-10", B, &exemption<kAE, true>},
      // Read from the tax itself, the rates and base these two look for
      // (../ram:...) are none: they always hold, as there.
      {"BR-AF-08", B, &alwaysKeptFor<kL>},
      {"BR-AF-09", B, &alwaysKeptFor<kL>},
      {"BR-AF-10", B, &exemption<kL, false>},
      {"BR-AG-08", B, &alwaysKeptFor<kM>},
      {"BR-AG-09", B, &alwaysKeptFor<kM>},
      {"BR-AG-10", B, &exemption<kM, false>},
      {"BR-E-08", B, &baseWithinOne<kE>},
      {"BR-E-09", B, &vatZero<kE>},
      {"BR-E-10", B, &exemption<kE, true>},
      {"BR-G-08", B, &baseWithinOne<kG>},
      {"BR-G-09", B, &vatZero<kG>},
      {"BR-G-10", B, &exemption<kG, true>},
      {"BR-IC-08", B, &baseWithinOne<kK>},
      {"BR-IC-09", B, &vatZero<kK>},
      {"BR-IC-10", B, &exemption<kK, true>},
      {"BR-IC-11", B, &intraCommunityDelivery},
      {"BR-IC-12", B, &intraCommunityCountry},
      {"BR-O-08", B, &baseEqual<kO>},
      {"BR-O-09", B, &vatZero<kO>},
      {"BR-O-10", B, &exemption<kO, true>},
      {"BR-O-11", B, &notSubjectAlone<TaxUse::Where::breakdown>},
      {"BR-O-12", B, &notSubjectAlone<TaxUse::Where::breakdown>},
      {"BR-O-13", B, &notSubjectAlone<TaxUse::Where::allowanceCharge>},
      {"BR-O-14", B, &notSubjectAlone<TaxUse::Where::allowanceCharge>},
      {"BR-S-08", B, &basePerRate<kS>},
      {"BR-S-09", B, &vatFromRate<kS>},
      {"BR-S-10", B, &exemption<kS, false>},
      {"BR-Z-08", B, &baseWithinOne<kZ>},
      {"BR-Z-09", B, &vatZero<kZ>},
      {"BR-Z-10", B, &exemption<kZ, false>},
  };
  return checks;
}

}  // namespace accbridge::parser::checks
