// The model rules as the cross-industry invoice's artefact states them.
//
// Most rules read the same terms in the same way in both syntaxes and are
// taken from the model catalogue as they are, only placed on this syntax's
// context (the cross-industry artefact checks some terms from another place:
// the seller's country from the invoice, not from the address). The rest the
// artefact states differently for this syntax, and they are written here,
// keyed by rule id, so that no rule carries a test of the syntax.

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/cii_vat_category_rules.h"
#include "api/parser/checks/double_values.h"
#include "api/parser/checks/line_and_party_rules.h"
#include "api/parser/checks/model_rules.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

// Steps that the absolute paths below share. Such a path starts at scope.invoice, so the invoice
// element itself is no step: the transaction comes first, then the agreement, which holds the
// parties, or the settlement, which holds the currencies, VAT breakdowns and totals.
constexpr Name kTransaction = Name::rsm_SupplyChainTradeTransaction;
constexpr Name kAgreement = Name::ram_ApplicableHeaderTradeAgreement;
constexpr Name kSettlement = Name::ram_ApplicableHeaderTradeSettlement;

using Optional = std::optional<Decimal>;

// normalize-space(path) != '': the first element the path reaches.
bool filledAt(const Scope& scope, const xml::Element& from, const Path& path) {
  // Only the first element counts: a blank first one fails even when a later one is filled, and so
  // does a path that reaches nothing.
  const auto element = scope.names.first(from, path);
  return element && !blank(element->text());
}

// Presence alone, so an empty element passes here and fails filledAt. The two are not
// interchangeable: accountNumberGiven and accountNumberFilled differ in nothing else.
bool existsAt(const Scope& scope, const xml::Element& from, const Path& path) {
  return scope.names.first(from, path).has_value();
}

// Whether any element the path reaches has the attribute, not blank.
bool anyAttributeFilled(const Scope& scope, const xml::Element& from, const Path& path,
                        std::string_view attribute) {
  // Stays false when the path reaches no element at all. Rules about an optional term therefore
  // ask existsAt first, as itemGlobalIdScheme and classificationScheme do.
  bool found = false;
  scope.names.each(from, path, [&](const xml::Element& element) {
    if (!blank(element.attribute(attribute))) found = true;
  });
  return found;
}

// breakdownVatAmount does not go through this test; it reads the type code itself, with its
// whitespace collapsed.
bool ofVatType(const Scope& scope, const xml::Element& tax) {
  return ciiOfVatType(scope.names, tax);
}

// Whether any element of that name is anywhere in the document (//name).
bool anywhere(const Scope& scope, Name name) {
  // A name that is absent costs a walk over the whole document, which is why taxPointDateOrCode
  // asks through scope.facts and does not repeat the walk for every breakdown.
  for (const xml::Element element : scope.document.root().descendants()) {
    if (scope.names.is(element, name)) return true;
  }
  return false;
}

// The first element of the term below the context as a decimal:
// xs:decimal(term[1]).
Optional firstDecimal(const Scope& scope, Name name, const char* label) {
  // An absent term stays apart from a term of 0: the callers decide whether its absence breaks the
  // rule or just leaves it out of the sum. Only a child of the context node is read; firstTotal is
  // the counterpart that starts at the invoice.
  const auto element = scope.names.child(scope.node, name);
  if (!element) return std::nullopt;
  return castDecimal(*element, label);
}

// For the reason texts only; an absent term is shown as a word so that it is not mistaken for 0.
std::string shown(const Optional& value) { return value ? value->toString() : "(nema)"; }

// The invoice's lines' net amounts summed as the artefact sums them here:
// untyped values, so as doubles, the sum then cast to a decimal and rounded
// to cents.
bool lineTotal(const Scope& scope, std::string& why) {
  // May be absent. The sum is still made, so that the reason can name the expected amount, and the
  // rule then fails.
  const Optional total = firstDecimal(scope, Name::ram_LineTotalAmount, "BT-106");
  // Without any line the sum stays 0, and BT-106 must then be given as 0.
  double sum = 0;
  // ../../ram:IncludedSupplyChainTradeLineItem: the lines beside the
  // settlement that holds the totals.
  if (const auto& grandparent = scope.grandparent) {
    // From the totals up to the settlement and on to the transaction, then down into each line.
    // Every net amount reached is added, not just the first of a line.
    scope.names.each(
        *grandparent,
        Path{Name::ram_IncludedSupplyChainTradeLineItem, Name::ram_SpecifiedLineTradeSettlement,
             Name::ram_SpecifiedTradeSettlementLineMonetarySummation, Name::ram_LineTotalAmount},
        [&](const xml::Element& net) { sum += castDouble(net, "BT-131"); });
  }
  // The rounding also removes what binary addition leaves behind: lines of 0.1 and 0.2 add up to
  // 0.30000000000000004 as doubles, and BT-106 is compared with 0.30. BT-106 itself is not
  // rounded, so 0.304 would fail.
  const Decimal expected = decimalOfDouble(sum, "BT-131").roundedToCents();
  if (total && *total == expected) return true;
  why = "BT-106 je " + shown(total) + ", a treba biti " + expected.toString();
  return false;
}

// BT-109 = BT-106 - BT-107 + BT-108, rounded to cents, each term's first
// element, the absent ones left out.
bool taxExclusiveTotal(const Scope& scope, std::string& why) {
  // All four terms are children of the same totals element, the context node, and are read as
  // decimals, so unlike lineTotal this sum has no binary residue.
  const Optional exclusive = firstDecimal(scope, Name::ram_TaxBasisTotalAmount, "BT-109");
  const Optional lines = firstDecimal(scope, Name::ram_LineTotalAmount, "BT-106");
  const Optional allowances = firstDecimal(scope, Name::ram_AllowanceTotalAmount, "BT-107");
  const Optional charges = firstDecimal(scope, Name::ram_ChargeTotalAmount, "BT-108");
  // These two have no default: a missing BT-109 or BT-106 breaks the rule, while missing
  // allowances or charges merely drop out of the sum below.
  if (!exclusive || !lines) {
    why = "BT-109 je " + shown(exclusive) + ", BT-106 je " + shown(lines);
    return false;
  }
  // Lines of 100.00, allowances of 10.00 and charges of 5.00 give 95.00. Only this computed side
  // is rounded, so a BT-109 of 95.004 does not match it.
  Decimal expected = *lines;
  if (allowances) expected = expected - *allowances;
  if (charges) expected = expected + *charges;
  expected = expected.roundedToCents();
  if (*exclusive == expected) return true;
  why = "BT-109 je " + exclusive->toString() + ", a treba biti " + expected.toString();
  return false;
}

// BT-115 = BT-112 - BT-113 + BT-114, without rounding, the absent ones left
// out.
bool amountDue(const Scope& scope, std::string& why) {
  const Optional due = firstDecimal(scope, Name::ram_DuePayableAmount, "BT-115");
  const Optional grand = firstDecimal(scope, Name::ram_GrandTotalAmount, "BT-112");
  const Optional prepaid = firstDecimal(scope, Name::ram_TotalPrepaidAmount, "BT-113");
  const Optional rounding = firstDecimal(scope, Name::ram_RoundingAmount, "BT-114");
  // As in taxExclusiveTotal, the two totals must be there, while the prepaid and the rounding
  // amounts may be left out.
  if (!due || !grand) {
    why = "BT-115 je " + shown(due) + ", BT-112 je " + shown(grand);
    return false;
  }
  // 125.00 less 25.00 prepaid plus a rounding amount of 0.004 gives 100.004, and BT-115 must say
  // exactly that: 100.00 fails. Adding a rounding step here would accept invoices that this rule
  // rejects.
  Decimal expected = *grand;
  if (prepaid) expected = expected - *prepaid;
  if (rounding) expected = expected + *rounding;
  if (*due == expected) return true;
  why = "BT-115 je " + due->toString() + ", a treba biti " + expected.toString();
  return false;
}

// XPath's round of a double: to the nearest whole number, a half upwards.
double roundHalfUp(double value) {
  // std::round would not do, since it takes halves away from zero. For -2.5 the floor is -3 and
  // the difference 0.5, so the result is -2, where std::round gives -3. For 2.5 both give 3.
  const double floor = std::floor(value);
  return value - floor >= 0.5 ? floor + 1 : floor;
}

// Whether any element the path reaches, cast to a double, equals the value
// (a general comparison of untyped values with a double).
bool anyEqualsDouble(const Scope& scope, const xml::Element& from, const Path& path, double value,
                     const char* label) {
  // False when the path reaches nothing, so an absent total never equals the expected value. The
  // exact comparison of doubles is workable because the caller's value is a whole number of cents
  // divided by 100, the double nearest to that amount.
  bool equal = false;
  scope.names.each(from, path, [&](const xml::Element& element) {
    if (castDouble(element, label) == value) equal = true;
  });
  return equal;
}

std::string shownDouble(double value) {
  // Fifteen significant digits hide the binary residue, so 0.30000000000000004 is shown as 0.3. At
  // that precision the text, with sign and exponent, stays well under 64 characters. The result
  // goes into messages and is never compared.
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// The document level allowances (false) or charges (true):
// /rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction
// /ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge
// [ram:ChargeIndicator/udt:Indicator = value], each indicator cast to a
// boolean.
template <typename Visit>
void eachDocumentAllowanceCharge(const Scope& scope, bool charge, Visit&& visit) {
  scope.names.each(
      scope.invoice, Path{kTransaction, kSettlement, Name::ram_SpecifiedTradeAllowanceCharge},
      [&](const xml::Element& item) {
        // Collected over all indicators of the item, so that an item with several matching ones is
        // still visited once and its amount not summed twice. An item without an indicator is
        // visited neither as an allowance nor as a charge.
        bool matches = false;
        scope.names.each(item, Path{Name::ram_ChargeIndicator, Name::udt_Indicator},
                         [&](const xml::Element& indicator) {
                           if (castBoolean(indicator, "BT-92/BT-99 oznaka") == charge) {
                             matches = true;
                           }
                         });
        if (matches) visit(item);
      });
}

// The total of the allowances or charges equals their first amounts summed
// (as doubles, the untyped values' sum), rounded to cents; or there are
// neither the items nor the total.
template <bool charge>
bool allowanceChargeTotal(const Scope& scope, std::string& why) {
  // The template argument keeps both rules the same apart from their terms: true checks the
  // charges (BT-99) against BT-108, false the allowances (BT-92) against BT-107. Each instance is
  // a plain function that fits into kRules.
  const Name totalName = charge ? Name::ram_ChargeTotalAmount : Name::ram_AllowanceTotalAmount;
  const char* label = charge ? "BT-108" : "BT-107";
  // Kept beside the sum because a sum of 0 cannot tell an invoice without items from one whose
  // items have no amount or cancel out.
  bool any = false;
  double sum = 0;
  eachDocumentAllowanceCharge(scope, charge, [&](const xml::Element& item) {
    any = true;
    // An item without an amount adds nothing, but it has already set `any`, so the total must
    // still be given.
    if (const auto amount = scope.names.child(item, Name::ram_ActualAmount)) {
      sum += castDouble(*amount, charge ? "BT-99" : "BT-92");
    }
  });
  const bool total = scope.names.child(scope.node, totalName).has_value();
  // When only one side is present the comparison below decides. A total without items must equal
  // 0; items without a total always fail, because there is no element to match.
  if (!any && !total) return true;
  // A sum of 12.346 becomes 1234.6, is rounded to 1235 and gives 12.35. Multiplying by 10 twice
  // can differ in the last bit from multiplying by 100 once, which near half a cent would change
  // the rounded result, so the two steps must stay separate.
  const double expected = roundHalfUp(sum * 10 * 10) / 100;
  if (anyEqualsDouble(scope, scope.node, Path{totalName}, expected, label)) return true;
  why = std::string(label) + " nije " + shownDouble(expected);
  return false;
}

// The VAT total in the invoice's currency equals the breakdowns' amounts
// summed (as doubles), rounded to cents.
bool taxTotal(const Scope& scope, std::string& why) {
  // The sum starts from the invoice because the context node is the VAT total itself, not the
  // settlement. Without breakdowns it stays 0, and BT-110 must then be 0.
  double sum = 0;
  scope.names.each(
      scope.invoice,
      Path{kTransaction, kSettlement, Name::ram_ApplicableTradeTax, Name::ram_CalculatedAmount},
      [&](const xml::Element& amount) { sum += castDouble(amount, "BT-117"); });
  // Rounded in the same steps as in allowanceChargeTotal, which leaves a double that the amount's
  // own text can equal exactly: 20.10 and 5.05 are compared as 25.15, whatever residue their
  // addition has.
  const double expected = roundHalfUp(sum * 10 * 10) / 100;
  if (castDouble(scope.node, "BT-110") == expected) return true;
  why = "BT-110 je " + std::string(scope.node.text().value_or(std::string_view())) +
        ", a treba biti " + shownDouble(expected);
  return false;
}

// A VAT accounting currency other than the invoice's, with the VAT total in
// it.
bool taxCurrencyTotal(const Scope& scope, std::string& why) {
  // Both currencies lie in the settlement, while the VAT totals are read below the context node,
  // the totals element.
  const Path taxCurrency{kTransaction, kSettlement, Name::ram_TaxCurrencyCode};
  const Path invoiceCurrency{kTransaction, kSettlement, Name::ram_InvoiceCurrencyCode};
  // Without a VAT accounting currency there is nothing to check.
  if (!existsAt(scope, scope.invoice, taxCurrency)) return true;
  // Two separate findings, because both are needed for the verdict. With an invoice in EUR and
  // BT-6 in USD, some VAT total must have the currencyID USD; with BT-6 also in EUR the rule fails
  // even though a total in EUR is there.
  bool inTotal = false;
  bool sameAsInvoice = false;
  scope.names.each(scope.invoice, taxCurrency, [&](const xml::Element& code) {
    const std::string_view currency = code.text().value_or(std::string_view());
    scope.names.each(scope.node, Path{Name::ram_TaxTotalAmount}, [&](const xml::Element& amount) {
      if (amount.attribute("currencyID") == currency) inTotal = true;
    });
    scope.names.each(scope.invoice, invoiceCurrency, [&](const xml::Element& other) {
      if (other.text().value_or(std::string_view()) == currency) sameAsInvoice = true;
    });
  });
  // When both conditions are broken, the reason names the equal currencies and not the missing
  // total.
  if (inTotal && !sameAsInvoice) return true;
  why = sameAsInvoice ? "BT-6 je jednaka BT-5" : "BT-111 nije naveden u valuti BT-6";
  return false;
}

// ../ram:Reason or ../ram:ReasonCode
bool allowanceChargeReason(const Scope& scope, std::string&) {
  // The context node lies inside the allowance or charge, so the item is its parent. The rules for
  // allowances and charges on the document and on its lines share this test. Presence is enough,
  // even of an empty reason, and a node without a parent fails.
  return scope.parent && (scope.names.child(*scope.parent, Name::ram_Reason) ||
                          scope.names.child(*scope.parent, Name::ram_ReasonCode));
}

// Reads the item through the parent, as allowanceChargeReason does. A missing amount is reported
// here and not by parentsTwoDecimals, which lets it pass.
bool allowanceChargeAmount(const Scope& scope, std::string&) {
  return scope.parent && scope.names.child(*scope.parent, Name::ram_ActualAmount);
}

// ../ram:CategoryTradeTax[upper-case(ram:TypeCode) = 'VAT']/ram:CategoryCode
bool allowanceChargeCategory(const Scope& scope, std::string&) {
  // One and the same tax element must be of the VAT type and have the category code; a VAT type on
  // one and a code on another do not add up.
  bool found = false;
  if (!scope.parent) return false;
  scope.names.each(*scope.parent, Path{Name::ram_CategoryTradeTax}, [&](const xml::Element& tax) {
    if (ofVatType(scope, tax) && scope.names.child(tax, Name::ram_CategoryCode)) found = true;
  });
  return found;
}

// string-length(substring-after(../name[1], '.')) <= 2
template <Name name>
bool parentsTwoDecimals(const Scope& scope, std::string& why) {
  // Nothing to measure is no violation, here and for the absent element below; whether the amount
  // must be there is left to other rules.
  if (!scope.parent) return true;
  const auto element = scope.names.child(*scope.parent, name);
  if (!element) return true;
  const std::string_view text = element->text().value_or(std::string_view());
  // The text is measured, not the number: everything after the first point counts, trailing zeros
  // included. "10.500" has 3 decimals and fails although its value is 10.5; "10" has no point and
  // passes.
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return true;
  const std::size_t characters = characterCount(text.substr(point + 1));
  if (characters <= 2) return true;
  why = "Decimala: " + std::to_string(characters);
  return false;
}

// For rules that stay in the list but cannot fail. A null check in a Placement would not do this:
// it means that the model's own check runs.
bool alwaysKept(const Scope&, std::string&) { return true; }

// Whether any text the first path reaches equals any the second reaches.
bool anyTextEqual(const Scope& scope, const xml::Element& a, const Path& first,
                  const xml::Element& b, const Path& second) {
  // Two elements without text count as equal, since a missing text is read as an empty one. An
  // absent element does not: nothing is reached on its side, so no comparison is made.
  bool equal = false;
  scope.names.each(a, first, [&](const xml::Element& x) {
    const std::string_view left = x.text().value_or(std::string_view());
    scope.names.each(b, second, [&](const xml::Element& y) {
      if (left == y.text().value_or(std::string_view())) equal = true;
    });
  });
  return equal;
}

// A payee with a name, which is not the seller's, nor its identifier or
// legal registration the seller's (the seller read beside the payee's
// parent).
bool payeeOtherThanSeller(const Scope& scope, std::string&) {
  // The name is required on its own, whatever the comparison with the seller would say.
  if (!scope.names.child(scope.node, Name::ram_Name)) return false;
  // Up from the payee through the settlement to the transaction, where the agreement with the
  // seller begins. Without it there is no seller to compare with, and the name alone satisfies the
  // rule.
  const auto& above = scope.grandparent;
  if (!above) return true;
  const Path seller{kAgreement, Name::ram_SellerTradeParty};
  bool same = false;
  // One match among the three is enough: a payee with a name of its own but with the seller's
  // identifier still fails. Each term is compared only with the same term of the seller.
  scope.names.each(*above, seller, [&](const xml::Element& party) {
    if (anyTextEqual(scope, scope.node, Path{Name::ram_Name}, party, Path{Name::ram_Name}) ||
        anyTextEqual(scope, scope.node, Path{Name::ram_ID}, party, Path{Name::ram_ID}) ||
        anyTextEqual(scope, scope.node, Path{Name::ram_SpecifiedLegalOrganization, Name::ram_ID},
                     party, Path{Name::ram_SpecifiedLegalOrganization, Name::ram_ID})) {
      same = true;
    }
  });
  return !same;
}

// What the artefact asks of each VAT category's rate, here: compared as
// numbers, any of the rates given.
enum class RateTest { positive, nonNegative, zero, absent };

// A code as the invoice writes it, with the test its rate has to pass.
struct Category {
  std::string_view code;
  RateTest rate;
};

// The order is part of the contract: kRules names these entries by position, from rateKept<0> for
// AE to rateKept<8> for Z. An entry inserted in the middle would silently move the later rules to
// another category, so new ones belong at the end.
constexpr Category kCategories[] = {
    {"AE", RateTest::zero},  {"L", RateTest::positive}, {"M", RateTest::nonNegative},
    {"E", RateTest::zero},   {"G", RateTest::zero},     {"K", RateTest::zero},
    {"O", RateTest::absent}, {"S", RateTest::positive}, {"Z", RateTest::zero},
};

// The position is a template argument because a check is a plain function pointer without room for
// data; each category thus gets a function of its own. The same instance serves the line,
// allowance and charge contexts.
template <std::size_t index>
bool rateKept(const Scope& scope, std::string& why) {
  constexpr const Category& category = kCategories[index];
  // The rules of all categories run on the same nodes, so a node of another category has to pass
  // here: a rate of 25 in category S is no business of the rule for Z.
  if (ciiVatCategoryOf(scope.names, scope.node) != category.code) return true;
  const Path rate{Name::ram_RateApplicablePercent};
  // The one category where the element itself is forbidden: even a rate of 0 breaks the rule.
  if (category.rate == RateTest::absent) return !existsAt(scope, scope.node, rate);
  // Starting from false makes a missing rate fail in all remaining categories. For E or Z that
  // means a rate of 0 must be written out. With several rates, one that fits is enough.
  bool kept = false;
  scope.names.each(scope.node, rate, [&](const xml::Element& percent) {
    const int sign = compareWithZero(percent, "BT-152");
    // Only the results 1 and 0 are ever accepted, so any other result of the comparison counts as
    // a rate that does not fit. The default branch is the test for zero, as `absent` has already
    // returned above.
    switch (category.rate) {
      case RateTest::positive:
        kept = kept || sign == 1;
        break;
      case RateTest::nonNegative:
        kept = kept || sign == 1 || sign == 0;
        break;
      default:
        kept = kept || sign == 0;
        break;
    }
  });
  if (!kept) why = "Stopa nije odgovarajuća";
  return kept;
}

// The step to the totals for paths that start at the invoice. Rules placed on the totals
// themselves do not need it, since their context node is already that element.
constexpr Name kSummation = Name::ram_SpecifiedTradeSettlementHeaderMonetarySummation;

// The first element, in document order, of the invoice's totals' term:
// (/rsm:CrossIndustryInvoice/.../ram:SpecifiedTradeSettlementHeaderMonetarySummation
// /name)[1], as a decimal.
Optional firstTotal(const Scope& scope, Name name, const char* label) {
  // totalWithVat is placed on the invoice, so the totals must be reached by the full path and not
  // as children of the context node.
  const auto element =
      scope.names.first(scope.invoice, Path{kTransaction, kSettlement, kSummation, name});
  if (!element) return std::nullopt;
  return castDecimal(*element, label);
}

// The total with VAT is the total without VAT plus the one VAT total in each
// currency of the invoice, rounded to cents; or it equals the total without
// VAT.
bool totalWithVat(const Scope& scope, std::string& why) {
  const Path amounts{kTransaction, kSettlement, kSummation, Name::ram_TaxTotalAmount};
  // True until a currency fails, so an invoice without a currency code keeps the rule.
  bool kept = true;
  scope.names.each(scope.invoice, Path{kTransaction, kSettlement, Name::ram_InvoiceCurrencyCode},
                   [&](const xml::Element& code) {
                     // After the first failure the other currencies are skipped, which leaves the
                     // reason of that first one in place.
                     if (!kept) return;
                     const std::string_view currency = code.text().value_or(std::string_view());
                     // All VAT totals in this currency are counted, but only the first is
                     // remembered. A count of exactly 1 is then also the proof that `vat` holds a
                     // value.
                     std::size_t count = 0;
                     std::optional<xml::Element> vat;
                     scope.names.each(scope.invoice, amounts, [&](const xml::Element& amount) {
                       if (amount.attribute("currencyID") != currency) return;
                       if (count++ == 0) vat = amount;
                     });
                     const Optional grand = firstTotal(scope, Name::ram_GrandTotalAmount, "BT-112");
                     const Optional basis =
                         firstTotal(scope, Name::ram_TaxBasisTotalAmount, "BT-109");
                     // The order of the conditions matters: the dereferences come last and are
                     // reached only when all three values exist. 100.00 plus a single VAT total of
                     // 25.00 gives 125.00. Two VAT totals in the invoice's currency fail this
                     // branch whatever their amounts.
                     if (count == 1 && grand && basis &&
                         *grand == (*basis + castDecimal(*vat, "BT-110")).roundedToCents()) {
                       return;
                     }
                     // The way out for an invoice without VAT: with BT-112 and BT-109 both 100.00
                     // the rule is kept, whether or not a VAT total is given.
                     if (grand && basis && *grand == *basis) return;
                     why = "BT-112 je " + shown(grand) + ", BT-109 je " + shown(basis) +
                           ", BT-110 u valuti računa navodi se " + std::to_string(count) + " puta";
                     kept = false;
                   });
  return kept;
}

// The VAT amount of a breakdown within one unit either side of its base
// times its rate, rounded to cents, both ends included; with a rate that
// rounds to 0, or without a VAT rate, an amount that rounds to 0.
bool breakdownVatAmount(const Scope& scope, std::string& why) {
  // .[normalize-space(upper-case(ram:TypeCode)) = 'VAT']/xs:decimal(rate)
  Optional rate;
  // For a type other than VAT the rate stays empty even when one is written, and the breakdown is
  // then judged like one without a rate.
  const auto type = scope.names.child(scope.node, Name::ram_TypeCode);
  if (type && collapsedUpperIs(type->text().value_or(std::string_view()), "VAT")) {
    rate = firstDecimal(scope, Name::ram_RateApplicablePercent, "BT-119");
  }
  const Optional amount = firstDecimal(scope, Name::ram_CalculatedAmount, "BT-117");
  // An absent amount does not count as zero, so a breakdown without a rate still has to state its
  // VAT amount.
  const auto roundsToZero = [](const Optional& value) {
    return value && value->rounded().isZero();
  };
  if (!rate || rate->rounded().isZero()) {
    if (roundsToZero(amount)) return true;
    why = "BT-117 je " + shown(amount) + ", a treba biti 0";
    return false;
  }
  // Needed only from here on: a breakdown whose rate rounds to 0 is decided above without looking
  // at its base.
  const Optional base = firstDecimal(scope, Name::ram_BasisAmount, "BT-116");
  if (!amount || !base) {
    why = "BT-116 je " + shown(base) + ", BT-117 je " + shown(amount);
    return false;
  }
  // A base of 200.00 at a rate of 25 is 200.00 times 0.25, so 50.00, and amounts from 49.00 to
  // 51.00 are accepted. Shifting the decimal point by two places replaces a division by 100. Base
  // and amount are taken without their signs, so -200.00 with -50.00 is judged in the same way.
  const Decimal expected = (base->abs() * rate->scaledByPowerOfTen(-2)).roundedToCents();
  const Decimal one = Decimal::fromInteger(1);
  if (amount->abs() - one <= expected && amount->abs() + one >= expected) return true;
  why = "BT-117 je " + amount->toString() + ", a treba biti " + expected.toString();
  return false;
}

// Whether the untyped amount has at most two decimals as doubles see it:
// . = round(. * 100) div 100.
bool centsAsDouble(const xml::Element& amount, const char* label) {
  // 12.34 becomes 1234 and returns to 12.34, while 12.345 ends up at a whole cent and no longer
  // equals itself. Since the value is tested and not the text, 12.340 passes here, unlike in
  // parentsTwoDecimals.
  const double value = castDouble(amount, label);
  return value == roundHalfUp(value * 100) / 100;
}

// A VAT total in the currency the path names has at most two decimals; or
// there is no VAT total; or (`orWithout`) the path names no currency.
bool vatTotalDecimals(const Scope& scope, const Path& currencies, bool currencyRequired) {
  // `any` lets totals without a VAT total pass, and `kept` is set by the first amount that
  // satisfies the rule: one is enough, the others need not.
  bool any = false;
  bool kept = false;
  // Does not depend on the amount, so it is asked once, before the loop.
  const bool noCurrency = !existsAt(scope, scope.invoice, currencies);
  scope.names.each(scope.node, Path{Name::ram_TaxTotalAmount}, [&](const xml::Element& amount) {
    any = true;
    // Amounts after a satisfying one are not cast any more.
    if (kept) return;
    const auto currency = amount.attribute("currencyID");
    bool matches = false;
    scope.names.each(scope.invoice, currencies, [&](const xml::Element& code) {
      if (currency && code.text().value_or(std::string_view()) == *currency) matches = true;
    });
    if (matches && centsAsDouble(amount, "BT-110/BT-111")) kept = true;
    // The two rules differ only here. With `currencyRequired`, an amount in another currency
    // satisfies the rule: a total in USD on an invoice in EUR passes. Without it, only the absence
    // of any such currency does: when BT-6 is USD and the sole total is in EUR, the rule fails.
    if (currencyRequired ? !matches : noCurrency) kept = true;
  });
  return !any || kept;
}

// Passes true: a VAT total in a currency other than the invoice's is let through whatever its
// decimals.
bool invoiceCurrencyVatDecimals(const Scope& scope, std::string&) {
  return vatTotalDecimals(scope, Path{kTransaction, kSettlement, Name::ram_InvoiceCurrencyCode},
                          true);
}

// Passes false: without BT-6 all is well, but once BT-6 is given and there are VAT totals, one of
// them must be in that currency with at most two decimals.
bool accountingCurrencyVatDecimals(const Scope& scope, std::string&) {
  return vatTotalDecimals(scope, Path{kTransaction, kSettlement, Name::ram_TaxCurrencyCode}, false);
}

bool issueDate(const Scope& scope, std::string&) {
  bool filled = false;
  scope.names.each(
      scope.node,
      Path{Name::rsm_ExchangedDocument, Name::ram_IssueDateTime, Name::udt_DateTimeString},
      [&](const xml::Element& date) {
        // Dates in another format are passed over, and a blank one leaves the search open for the
        // next. Only that the text is filled is checked, not that it is a real date.
        if (!filled && date.attribute("format") == std::string_view("102")) {
          filled = !blank(date.text());
        }
      });
  return filled;
}

// The path starts at the invoice, so a party or an address that is missing altogether fails too;
// placed on the address, the rule would have no node to run on and would stay silent.
template <Name party>
bool partyCountry(const Scope& scope, std::string&) {
  return filledAt(
      scope, scope.node,
      Path{kTransaction, kAgreement, party, Name::ram_PostalTradeAddress, Name::ram_CountryID});
}

// The party's first electronic address has a scheme, when it has one.
template <Name party>
bool electronicAddressScheme(const Scope& scope, std::string&) {
  // Two flags, because a party without an electronic address must pass while one with an address
  // but no scheme must not.
  bool any = false;
  bool scheme = false;
  scope.names.each(
      scope.node, Path{kTransaction, kAgreement, party}, [&](const xml::Element& trader) {
        // Later addresses of the same party are not looked at. Within this first one, any
        // identifier with a filled scheme is enough.
        const auto address = scope.names.child(trader, Name::ram_URIUniversalCommunication);
        if (!address) return;
        any = true;
        if (anyAttributeFilled(scope, *address, Path{Name::ram_URIID}, "schemeID")) {
          scheme = true;
        }
      });
  return scheme || !any;
}

// The lines come with the scope, so no path is searched here.
bool hasLines(const Scope& scope, std::string&) { return !scope.lines.empty(); }

bool itemGlobalIdScheme(const Scope& scope, std::string&) {
  // The identifier is optional, so its absence passes. When several are given, a scheme on one of
  // them satisfies the rule.
  const Path ids{Name::ram_SpecifiedTradeProduct, Name::ram_GlobalID};
  return !existsAt(scope, scope.node, ids) ||
         anyAttributeFilled(scope, scope.node, ids, "schemeID");
}

// As with allowanceChargeCategory, type and code must meet in one tax element, here below the
// line's own settlement.
bool lineVatCategoryCode(const Scope& scope, std::string&) {
  bool found = false;
  scope.names.each(scope.node,
                   Path{Name::ram_SpecifiedLineTradeSettlement, Name::ram_ApplicableTradeTax},
                   [&](const xml::Element& tax) {
                     if (ofVatType(scope, tax) && scope.names.child(tax, Name::ram_CategoryCode)) {
                       found = true;
                     }
                   });
  return found;
}

// //rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement
// /ram:ApplicableTradeTax: a VAT breakdown anywhere (checked on each line).
bool hasVatBreakdown(const Scope& scope, std::string&) {
  // The answer is the same for every line, so it is asked for under a document fact. What is
  // computed under such a key must never read scope.node, or one line's answer would be given to
  // another.
  return scope.facts.get(DocumentFact::vatBreakdownAnywhere, [&] {
    const Path breakdown{kSettlement, Name::ram_ApplicableTradeTax};
    for (const xml::Element element : scope.document.root().descendants()) {
      // The path is tried from each transaction found, wherever it stands, and the search ends at
      // the first one with a breakdown.
      if (scope.names.is(element, kTransaction) && existsAt(scope, element, breakdown)) {
        return true;
      }
    }
    return false;
  });
}

// The context node is the breakdown itself; one of another tax type fails even when it has a
// category code.
bool breakdownCategoryCode(const Scope& scope, std::string&) {
  return ofVatType(scope, scope.node) && scope.names.child(scope.node, Name::ram_CategoryCode);
}

// A rate, or the category 'O' as written.
bool breakdownRate(const Scope& scope, std::string&) {
  // Comes first, so a rate on a breakdown that is not of the VAT type does not help it.
  if (!ofVatType(scope, scope.node)) return false;
  if (scope.names.child(scope.node, Name::ram_RateApplicablePercent)) return true;
  bool notSubject = false;
  scope.names.each(scope.node, Path{Name::ram_CategoryCode}, [&](const xml::Element& code) {
    // Compared exactly as written: a lower case 'o' does not excuse a missing rate.
    if (code.text().value_or(std::string_view()) == "O") notSubject = true;
  });
  return notSubject;
}

// The tax point date and the due date code exclude each other, anywhere in
// the document (checked on each VAT breakdown).
bool taxPointDateOrCode(const Scope& scope, std::string&) {
  // The fact says that both are present, which is the violation, hence the negation. It concerns
  // the whole document and not this breakdown, so all breakdowns can share it. The second walk is
  // made only when the first has found a date.
  return !scope.facts.get(DocumentFact::taxPointDateAndDueDateCode, [&] {
    return anywhere(scope, Name::ram_TaxPointDate) && anywhere(scope, Name::ram_DueDateTypeCode);
  });
}

// The context node is the representative, so the path is short. A missing address and a blank
// country fail alike.
bool representativeCountry(const Scope& scope, std::string&) {
  return filledAt(scope, scope.node, Path{Name::ram_PostalTradeAddress, Name::ram_CountryID});
}

// normalize-space(ram:SpecifiedTaxRegistration/ram:ID[@schemeID='VA']) != ''
bool representativeVatId(const Scope& scope, std::string&) {
  // The first identifier among those with the scheme VA, not the first of all. If it is blank the
  // rule fails, even when a second one with that scheme is filled.
  std::optional<xml::Element> first;
  scope.names.each(scope.node, Path{Name::ram_SpecifiedTaxRegistration, Name::ram_ID},
                   [&](const xml::Element& id) {
                     if (!first && id.attribute("schemeID") == std::string_view("VA")) first = id;
                   });
  return first && !blank(first->text());
}

// Either form of the account number will do; a blank IBAN is made good by a filled proprietary
// number.
bool accountNumberFilled(const Scope& scope, std::string&) {
  return filledAt(scope, scope.node, Path{Name::ram_IBANID}) ||
         filledAt(scope, scope.node, Path{Name::ram_ProprietaryID});
}

// The weaker of the two tests on the account: an empty IBAN element passes here and is caught by
// accountNumberFilled.
bool accountNumberGiven(const Scope& scope, std::string&) {
  return existsAt(scope, scope.node, Path{Name::ram_IBANID}) ||
         existsAt(scope, scope.node, Path{Name::ram_ProprietaryID});
}

bool shortCardNumber(const Scope& scope, std::string& why) {
  const auto id = scope.names.child(scope.node, Name::ram_ID);
  // An absent number is read as an empty one and passes with 0 characters. Whitespace is collapsed
  // before counting, so surrounding blanks do not matter, but a single space inside still counts:
  // "123456 7890" has 11 characters and fails.
  const std::string value = id ? collapsed(id->text().value_or(std::string_view())) : "";
  const std::size_t characters = characterCount(value);
  if (characters <= 10) return true;
  why = "Znakova: " + std::to_string(characters);
  return false;
}

// The context node is the reference to the earlier invoice; one with a blank number fails like one
// without a number.
bool precedingInvoiceNumber(const Scope& scope, std::string&) {
  return filledAt(scope, scope.node, Path{Name::ram_IssuerAssignedID});
}

bool deliverToCountry(const Scope& scope, std::string&) {
  // The address is optional, but once it is there, even empty, its country has to be filled.
  const Path address{Name::ram_ShipToTradeParty, Name::ram_PostalTradeAddress};
  return !existsAt(scope, scope.node, address) ||
         filledAt(
             scope, scope.node,
             Path{Name::ram_ShipToTradeParty, Name::ram_PostalTradeAddress, Name::ram_CountryID});
}

// The same pattern as itemGlobalIdScheme: no code passes, and among several codes one with a
// filled listID is enough.
bool classificationScheme(const Scope& scope, std::string&) {
  const Path codes{Name::ram_ClassCode};
  return !existsAt(scope, scope.node, codes) ||
         anyAttributeFilled(scope, scope.node, codes, "listID");
}

// (ram:EndDateTime/udt:DateTimeString[@format = '102']) >=
// (ram:StartDateTime/udt:DateTimeString[@format = '102']): the texts as
// written, compared as strings, any pair; or no start or no end.
bool periodInOrder(const Scope& scope, std::string& why) {
  // A period with one side open has no order to check; whether at least one side is given is left
  // to periodFilled.
  if (!existsAt(scope, scope.node, Path{Name::ram_StartDateTime}) ||
      !existsAt(scope, scope.node, Path{Name::ram_EndDateTime})) {
    return true;
  }
  // Hands on only the texts of one side that are marked with the format 102, so that dates in
  // other formats never enter the comparison.
  const auto dates = [&](Name side, auto&& visit) {
    scope.names.each(scope.node, Path{side, Name::udt_DateTimeString},
                     [&](const xml::Element& date) {
                       if (date.attribute("format") == std::string_view("102")) {
                         visit(date.text().value_or(std::string_view()));
                       }
                     });
  };
  // Both sides exist at this point, so a side without a date in format 102 leaves this false and
  // the rule fails. The text comparison follows the calendar for dates written year, month, day in
  // fixed width: "20240201" comes after "20240131", and equal days are accepted.
  bool kept = false;
  dates(Name::ram_EndDateTime, [&](std::string_view end) {
    dates(Name::ram_StartDateTime, [&](std::string_view start) {
      if (end >= start) kept = true;
    });
  });
  if (!kept) why = "Datumi nisu navedeni u obliku 102 ili kraj prethodi početku";
  return kept;
}

// One side is enough, and only its element is looked for, not the date in it.
bool periodFilled(const Scope& scope, std::string&) {
  return existsAt(scope, scope.node, Path{Name::ram_StartDateTime}) ||
         existsAt(scope, scope.node, Path{Name::ram_EndDateTime});
}

// Any one of the four identifications is enough, and its presence suffices even when it is empty.
bool sellerIdentified(const Scope& scope, std::string&) {
  if (existsAt(scope, scope.node, Path{Name::ram_ID}) ||
      existsAt(scope, scope.node, Path{Name::ram_GlobalID}) ||
      existsAt(scope, scope.node, Path{Name::ram_SpecifiedLegalOrganization, Name::ram_ID})) {
    return true;
  }
  // The last resort: a tax registration counts only with the scheme VA, one with another scheme
  // does not identify the seller.
  bool vat = false;
  scope.names.each(scope.node, Path{Name::ram_SpecifiedTaxRegistration, Name::ram_ID},
                   [&](const xml::Element& id) {
                     if (id.attribute("schemeID") == std::string_view("VA")) vat = true;
                   });
  return vat;
}

// contains(list, concat(' ', substring(., 1, 2), ' ')): the first two
// characters are a country prefix of the list.
bool vatIdPrefix(const Scope& scope, std::string& why) {
  const std::string_view text = scope.node.text().value_or(std::string_view());
  // A position in bytes, while the rule speaks of characters. It is moved until the third
  // character begins or the text ends, so a shorter text is taken whole.
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    // In UTF-8 the bytes that continue a character have 10 as their top bits, so all others begin
    // one. For "HR12" the bytes at 0 and 1 raise `seen` to 2 and the byte at 2 stops the loop,
    // leaving "HR"; a two-byte letter is never cut in half.
    const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts && seen++ == 2) break;
  }
  // The spaces make only a whole entry match, never the end of one and the start of the next. This
  // needs a space on both sides of each entry in kCiiVatPrefixes, the first and the last included.
  // Upper and lower case are told apart.
  const std::string piece = " " + std::string(text.substr(0, end)) + " ";
  if (std::string_view(kCiiVatPrefixes).find(piece) != std::string_view::npos) return true;
  why = "Početak: '" + std::string(text.substr(0, end)) + "'";
  return false;
}

// A rule as the model catalogue has it, placed on this syntax's context, with
// this syntax's test and level where the artefact states them differently.
struct Placement {
  // The key into the model catalogue: ciiModelRules looks for the rule with the same id, and an id
  // that the catalogue does not have adds no rule.
  const char* id;
  // Has no default, since the place always replaces the model's own, even for rules taken over
  // otherwise unchanged.
  Context context;
  Check check = nullptr;  // the model's own when none
  // When empty, the model's level stays.
  std::optional<Level> level = std::nullopt;
  const char* description = nullptr;  // the model's own when none
};

// In the artefact's order of rules within each context.
const Placement kRules[] = {
    {"BR-65", Context::itemClassification, &classificationScheme},
    {"BR-52", Context::additionalDocument},
    // Fatal here, where the invoice in the other syntax only warns.
    {"BR-51", Context::cardNumber, &shortCardNumber, Level::error,
     "Broj platne kartice (BT-87) naveden je s više od 10 znakova."},
    {"BR-50", Context::payeeAccount, &accountNumberFilled},
    {"BR-61", Context::payeeAccount, &accountNumberGiven},
    {"BR-57", Context::deliverToAddress, &deliverToCountry},
    {"BR-31", Context::documentAllowance, &allowanceChargeAmount},
    {"BR-32", Context::documentAllowance, &allowanceChargeCategory},
    {"BR-33", Context::documentAllowance, &allowanceChargeReason},
    {"BR-CO-05", Context::documentAllowance, &alwaysKept},
    {"BR-CO-21", Context::documentAllowance, &allowanceChargeReason},
    {"BR-DEC-01", Context::documentAllowance, &parentsTwoDecimals<Name::ram_ActualAmount>},
    {"BR-DEC-02", Context::documentAllowance, &parentsTwoDecimals<Name::ram_BasisAmount>},
    {"BR-36", Context::documentCharge, &allowanceChargeAmount},
    {"BR-37", Context::documentCharge, &allowanceChargeCategory},
    {"BR-38", Context::documentCharge, &allowanceChargeReason},
    {"BR-CO-06", Context::documentCharge, &alwaysKept},
    {"BR-CO-22", Context::documentCharge, &allowanceChargeReason},
    {"BR-DEC-05", Context::documentCharge, &parentsTwoDecimals<Name::ram_ActualAmount>},
    {"BR-DEC-06", Context::documentCharge, &parentsTwoDecimals<Name::ram_BasisAmount>},
    {"BR-12", Context::documentTotals},
    {"BR-13", Context::documentTotals},
    {"BR-14", Context::documentTotals},
    {"BR-15", Context::documentTotals},
    {"BR-53", Context::documentTotals, &taxCurrencyTotal},
    {"BR-CO-10", Context::documentTotals, &lineTotal},
    {"BR-CO-11", Context::documentTotals, &allowanceChargeTotal<false>},
    {"BR-CO-12", Context::documentTotals, &allowanceChargeTotal<true>},
    {"BR-CO-13", Context::documentTotals, &taxExclusiveTotal},
    {"BR-CO-16", Context::documentTotals, &amountDue},
    {"BR-DEC-09", Context::documentTotals},
    {"BR-DEC-10", Context::documentTotals},
    {"BR-DEC-11", Context::documentTotals},
    {"BR-DEC-12", Context::documentTotals},
    {"BR-DEC-14", Context::documentTotals},
    {"BR-DEC-13", Context::documentTotals, &invoiceCurrencyVatDecimals},
    {"BR-DEC-15", Context::documentTotals, &accountingCurrencyVatDecimals},
    {"BR-DEC-16", Context::documentTotals},
    {"BR-DEC-17", Context::documentTotals},
    {"BR-DEC-18", Context::documentTotals},
    {"BR-01", Context::invoice},
    {"BR-02", Context::invoice},
    {"BR-03", Context::invoice, &issueDate},
    {"BR-04", Context::invoice},
    {"BR-05", Context::invoice},
    {"BR-06", Context::invoice},
    {"BR-07", Context::invoice},
    {"BR-08", Context::invoice},
    {"BR-09", Context::invoice, &partyCountry<Name::ram_SellerTradeParty>},
    {"BR-10", Context::invoice},
    {"BR-11", Context::invoice, &partyCountry<Name::ram_BuyerTradeParty>},
    {"BR-16", Context::invoice, &hasLines},
    {"BR-62", Context::invoice, &electronicAddressScheme<Name::ram_SellerTradeParty>},
    {"BR-63", Context::invoice, &electronicAddressScheme<Name::ram_BuyerTradeParty>},
    {"BR-CO-15", Context::invoice, &totalWithVat},
    {"BR-21", Context::line},
    {"BR-22", Context::line},
    {"BR-23", Context::line},
    {"BR-24", Context::line},
    {"BR-25", Context::line},
    {"BR-26", Context::line},
    {"BR-27", Context::line},
    {"BR-28", Context::line},
    {"BR-64", Context::line, &itemGlobalIdScheme},
    {"BR-CO-04", Context::line, &lineVatCategoryCode},
    {"BR-CO-18", Context::line, &hasVatBreakdown},
    {"BR-DEC-23", Context::line},
    {"BR-41", Context::lineAllowance, &allowanceChargeAmount},
    {"BR-42", Context::lineAllowance, &allowanceChargeReason},
    {"BR-CO-07", Context::lineAllowance},
    {"BR-CO-23", Context::lineAllowance, &allowanceChargeReason},
    {"BR-DEC-24", Context::lineAllowance, &parentsTwoDecimals<Name::ram_ActualAmount>},
    {"BR-DEC-25", Context::lineAllowance, &parentsTwoDecimals<Name::ram_BasisAmount>},
    {"BR-43", Context::lineCharge, &allowanceChargeAmount},
    {"BR-44", Context::lineCharge, &allowanceChargeReason},
    {"BR-CO-08", Context::lineCharge},
    {"BR-CO-24", Context::lineCharge, &allowanceChargeReason},
    {"BR-DEC-27", Context::lineCharge, &parentsTwoDecimals<Name::ram_ActualAmount>},
    {"BR-DEC-28", Context::lineCharge, &parentsTwoDecimals<Name::ram_BasisAmount>},
    {"BR-30", Context::linePeriod, &periodInOrder},
    {"BR-CO-20", Context::linePeriod, &periodFilled},
    {"BR-29", Context::invoicePeriod, &periodInOrder},
    {"BR-CO-19", Context::invoicePeriod, &periodFilled},
    {"BR-54", Context::itemAttribute},
    {"BR-17", Context::payee, &payeeOtherThanSeller},
    {"BR-49", Context::paymentMeans},
    {"BR-55", Context::precedingInvoice, &precedingInvoiceNumber},
    {"BR-CO-26", Context::seller, &sellerIdentified},
    {"BR-18", Context::taxRepresentative},
    {"BR-19", Context::taxRepresentative},
    {"BR-20", Context::taxRepresentative, &representativeCountry},
    {"BR-56", Context::taxRepresentative, &representativeVatId},
    {"BR-CO-14", Context::taxTotal, &taxTotal},
    {"BR-CO-09", Context::vatIdentifier, &vatIdPrefix},
    {"BR-45", Context::vatBreakdown},
    {"BR-46", Context::vatBreakdown},
    {"BR-47", Context::vatBreakdown, &breakdownCategoryCode},
    {"BR-48", Context::vatBreakdown, &breakdownRate},
    {"BR-CO-03", Context::vatBreakdown, &taxPointDateOrCode},
    {"BR-CO-17", Context::vatBreakdown, &breakdownVatAmount},
    {"BR-DEC-19", Context::vatBreakdown},
    {"BR-DEC-20", Context::vatBreakdown},
    {"BR-AE-05", Context::lineVatCategory, &rateKept<0>},
    {"BR-AE-06", Context::allowanceVatCategory, &rateKept<0>},
    {"BR-AE-07", Context::chargeVatCategory, &rateKept<0>},
    {"BR-AF-05", Context::lineVatCategory, &rateKept<1>, std::nullopt,
     "Kod poreza IGIC (kategorija 'L') stopa mora biti veća od 0."},
    {"BR-AF-06", Context::allowanceVatCategory, &rateKept<1>, std::nullopt,
     "Kod poreza IGIC (kategorija 'L') stopa mora biti veća od 0."},
    {"BR-AF-07", Context::chargeVatCategory, &rateKept<1>, std::nullopt,
     "Kod poreza IGIC (kategorija 'L') stopa mora biti veća od 0."},
    {"BR-AG-05", Context::lineVatCategory, &rateKept<2>},
    {"BR-AG-06", Context::allowanceVatCategory, &rateKept<2>},
    {"BR-AG-07", Context::chargeVatCategory, &rateKept<2>},
    {"BR-E-05", Context::lineVatCategory, &rateKept<3>},
    {"BR-E-06", Context::allowanceVatCategory, &rateKept<3>},
    {"BR-E-07", Context::chargeVatCategory, &rateKept<3>},
    {"BR-G-05", Context::lineVatCategory, &rateKept<4>},
    {"BR-G-06", Context::allowanceVatCategory, &rateKept<4>},
    {"BR-G-07", Context::chargeVatCategory, &rateKept<4>},
    {"BR-IC-05", Context::lineVatCategory, &rateKept<5>},
    {"BR-IC-06", Context::allowanceVatCategory, &rateKept<5>},
    {"BR-IC-07", Context::chargeVatCategory, &rateKept<5>},
    {"BR-O-05", Context::lineVatCategory, &rateKept<6>},
    {"BR-O-06", Context::allowanceVatCategory, &rateKept<6>},
    {"BR-O-07", Context::chargeVatCategory, &rateKept<6>},
    {"BR-S-05", Context::lineVatCategory, &rateKept<7>},
    {"BR-S-06", Context::allowanceVatCategory, &rateKept<7>},
    {"BR-S-07", Context::chargeVatCategory, &rateKept<7>},
    {"BR-Z-05", Context::lineVatCategory, &rateKept<8>},
    {"BR-Z-06", Context::allowanceVatCategory, &rateKept<8>},
    {"BR-Z-07", Context::chargeVatCategory, &rateKept<8>},
};

}  // namespace

// The list is built on the first call, and C++ guarantees that this happens once even with several
// threads. The reference stays valid until the program ends, so callers need no copy.
const std::vector<Rule>& ciiModelRules() {
  static const std::vector<Rule> rules = [] {
    std::vector<Rule> list;
    // The placements are the outer loop so that the result follows the order of kRules and not
    // that of the catalogue.
    for (const Placement& placement : kRules) {
      for (const Rule& model : modelRules()) {
        // Compared as text, since equal ids from different places need not be the same pointer.
        if (std::string_view(model.id) != placement.id) continue;
        // A copy, so that the changes below do not reach the shared catalogue.
        Rule rule = model;
        rule.context = placement.context;
        // A null check leaves the model's own in place, as in {"BR-52",
        // Context::additionalDocument}, where only the context changes.
        if (placement.check) rule.check = placement.check;
        if (placement.level) rule.level = *placement.level;
        if (placement.description) rule.description = placement.description;
        list.push_back(rule);
        // The first rule with the id is taken, so a placement never adds more than one rule.
        break;
      }
    }
    // The VAT categories' rules and split payment, after all others.
    for (const CiiCheck& check : ciiVatCategoryChecks()) {
      // The same lookup by id, but here the check is always replaced, while level and description
      // stay as the model has them.
      for (const Rule& model : modelRules()) {
        if (std::string_view(model.id) != check.id) continue;
        Rule rule = model;
        rule.context = check.context;
        rule.check = check.check;
        list.push_back(rule);
        break;
      }
    }
    return list;
  }();
  return rules;
}

}  // namespace accbridge::parser::checks
