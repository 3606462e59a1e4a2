/*
 * Tests a Croatian invoice or credit note as a whole: its dates, process and specification
 * identifiers, buyer VAT identifier, Croatian totals and due date. The entry point at the end
 * gathers the document's facts once, puts them in a scope and runs a table of rules over it. A
 * rule's function returns true when the rule is kept or does not apply. On false the table's
 * message describes the breach, and the function may put the values it found into `why`. Functions
 * that add up amounts read the stated figure through the facts and recompute it from the extension
 * data of the site's node.
 */
#include "api/parser/checks/croatian_invoice_rules.h"

#include "api/parser/checks/decimal.h"
#include "api/parser/checks/rule.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

using Facts = CroatianDocumentFacts;

// The bounds are dates in year-month-day form, shared by the optional dates and the due date. The
// issue date has its own lower bound in the table.
constexpr std::string_view kLow = "1900-01-01";
constexpr std::string_view kHigh = "2100-01-01";
constexpr std::string_view kCroatianCustomization =
    "urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.hr:cius-2025:1.0#conformant#urn:mfin.gov.hr:"
    "ext-2025:1.0";

// A date the invoice may leave out; when there, within 1900 to 2100.
bool optionalDate(const CroatianScope& scope, const Path& path, std::string_view label,
                  std::string& why) {
  // An absent date keeps the rule and leaves `why` untouched. Where the path matches several
  // elements, the first one is tested.
  const std::optional<xml::Element> date = scope.first(path);
  return !date || dateWithin(date, label, kLow, kHigh, false, why);
}

// Digits only: the rules' [0-9].
bool digits(std::string_view text) {
  // An empty text passes, as there is no character to refuse, so callers must settle the length
  // themselves.
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool issueTimeWritten(std::string_view text) {
  // The length is tested first, which makes the fixed positions 2 and 5 valid to read. 09:05:00
  // has the shape, while 9:05:00 is one character short and fails.
  return text.size() == 8 && text[2] == ':' && text[5] == ':' && digits(text.substr(0, 2)) &&
         digits(text.substr(3, 2)) && digits(text.substr(6, 2));
}

// P1 to P12, or P99: followed by the buyer's own process name.
bool processNamed(std::string_view text) {
  // The colon is part of the test: P99:ABC passes here, while a bare P99 falls through to the
  // numbered form and fails there, its first digit being neither alone nor 1.
  if (text.size() >= 4 && text.substr(0, 4) == "P99:") return true;
  if (text.size() < 2 || text.size() > 3 || text[0] != 'P') return false;
  const std::string_view number = text.substr(1);
  if (!digits(number) || number[0] == '0') return false;
  // One digit gives P1 to P9, and two digits must be 10, 11 or 12. P12 passes; P13 fails on its
  // second digit, and P0 and P01 were already refused for the leading zero.
  return number.size() == 1 || (number[0] == '1' && number[1] <= '2');
}

// A category code on the items, the allowances or the charges needs the
// buyer's VAT identifier.
template <Facts::Categories Facts::*category, bool Facts::Categories::*where>
bool buyerVatIdFor(const CroatianScope& scope, std::string&) {
  // The two member pointers are template arguments, so each pairing of category and place becomes
  // a plain function the table can point to. They apply from left to right: first the category's
  // flags within the facts, then one flag of these. No detail is written, since the table's
  // message already says which place needs the identifier.
  return !((*scope.facts).*category.*where) || scope.facts->buyerVatId;
}

std::optional<Decimal> decimalOf(const std::optional<xml::Element>& element,
                                 std::string_view label) {
  // Absence stays distinct from an amount of 0, so a caller can fail the rule for a required
  // amount and skip an optional one.
  if (!element) return std::nullopt;
  return castDecimal(*element, label);
}

// The first element of a name below any of the blocks.
std::optional<xml::Element> firstBelow(const DocumentNames& names,
                                       const std::vector<xml::Element>& blocks, Name name) {
  // Blocks are tried in their given order, and one without the name is passed over, so the result
  // need not come from the first block.
  for (const xml::Element& block : blocks) {
    if (const auto found = names.child(block, name)) return found;
  }
  return std::nullopt;
}

// The Croatian monetary totals of the invoice's own extension.
std::vector<xml::Element> ownBlocks(const CroatianScope& scope, Name name) {
  std::vector<xml::Element> blocks;
  // The search starts at the site's node, while the lists in the facts are built from the site's
  // document and invoice. The adding-up rules use both, so the two sources are not
  // interchangeable.
  for (const xml::Element& data : croatianExtensionData(scope.site.names, scope.site.node)) {
    for (const xml::Element child : data.children()) {
      if (scope.site.names.is(child, name)) blocks.push_back(child);
    }
  }
  return blocks;
}

std::string amounts(const Decimal& found, const Decimal& expected) {
  // Both parameters have the same type, so swapped arguments would compile and report the stated
  // amount as the calculated one.
  return "Navedeno je " + found.toString() + ", a izračunato " + expected.toString();
}

bool taxBaseAddsUp(const CroatianScope& scope, std::string& why) {
  const DocumentNames& names = scope.site.names;
  const std::vector<xml::Element> own = ownBlocks(scope, Name::hrextac_HRLegalMonetaryTotal);
  // Without a Croatian monetary total in the node's own extension there is nothing to compare, and
  // the rule is kept.
  if (own.empty()) return true;
  const auto totals = scope.first(Path{Name::cac_LegalMonetaryTotal});
  // When the document has no monetary total, each lookup gives nothing instead of reading an empty
  // optional.
  const auto total = [&](Name name) {
    return totals ? names.child(*totals, name) : std::optional<xml::Element>();
  };
  const auto charges = total(Name::cbc_ChargeTotalAmount);
  const auto allowances = total(Name::cbc_AllowanceTotalAmount);
  const auto stated =
      decimalOf(firstBelow(names, scope.facts->hrMonetaryTotals, Name::cbc_TaxExclusiveAmount),
                "HR iznos osnovice za PDV (HR-BT-23)");
  const auto lines =
      decimalOf(total(Name::cbc_LineExtensionAmount), "Zbroj neto iznosa stavaka (BT-106)");
  const auto chargeSum = decimalOf(charges, "Zbroj troškova (BT-108)");
  const auto allowanceSum = decimalOf(allowances, "Zbroj popusta (BT-107)");
  const auto outOfScope = decimalOf(firstBelow(names, own, Name::hrextac_OutOfScopeOfVATAmount),
                                    "HR neoporezivi iznos (HR-BT-24)");
  // These three amounts are required, and a missing one breaks the rule without a detail, as there
  // is no pair of figures to show. Charges and allowances may be absent.
  if (!stated || !lines || !outOfScope) return false;
  // For example, lines of 100.00, an out-of-scope amount of 20.00, charges of 10.00 and allowances
  // of 5.00 give 100.00 - 20.00 + 10.00 - 5.00 = 85.00.
  Decimal expected = *lines - *outOfScope;
  if (charges) expected = expected + *chargeSum;
  if (allowances) expected = expected - *allowanceSum;
  // Without charges and allowances the rule compares unrounded.
  if (charges || allowances) expected = expected.roundedToCents();
  // Rounding, where it applies, touches the expected side; the stated amount is compared as it was
  // read.
  if (*stated == expected) return true;
  why = amounts(*stated, expected);
  return false;
}

bool outOfScopeTaxIsZero(const CroatianScope& scope, std::string&) {
  const DocumentNames& names = scope.site.names;
  // The category and the amounts are collected separately over all the subtotals, so the link
  // between an amount and its category is not kept. An O subtotal with 5.00 beside another
  // subtotal with 0.00 therefore keeps the rule.
  bool outOfScope = false;
  std::vector<xml::Element> amounts;
  for (const xml::Element& total : scope.facts->hrTaxTotals) {
    for (const xml::Element subtotal : total.children()) {
      if (!names.is(subtotal, Name::hrextac_HRTaxSubtotal)) continue;
      names.each(subtotal, Path{Name::hrextac_HRTaxCategory}, [&](const xml::Element& category) {
        // The flag is carried over from earlier categories, so a later category other than O
        // cannot clear it.
        outOfScope = outOfScope || categoryCodeText(names, category) == "O";
      });
      names.each(subtotal, Path{Name::cbc_TaxAmount},
                 [&](const xml::Element& amount) { amounts.push_back(amount); });
    }
  }
  if (!outOfScope) return true;
  // Any of the Croatian VAT amounts being 0 keeps the rule, as it is written.
  for (const xml::Element& amount : amounts) {
    if (compareWithZero(amount, "HR iznos kategorije PDV-a (HR-BT-17)") == 0) return true;
  }
  // This is also reached when category O is present but no tax amount was found, so that case
  // breaks the rule.
  return false;
}

bool outOfTaxBaseHasTotals(const CroatianScope& scope, std::string&) {
  // An implication: the totals are demanded only when something lies outside the tax base. Whether
  // they add up is left to the other rules.
  return !scope.facts->outOfTaxBase || !scope.facts->hrMonetaryTotals.empty();
}

bool exemptHasCroatianBreakdown(const CroatianScope& scope, std::string&) {
  // One exempt item, allowance or charge is enough to demand a Croatian VAT breakdown; its
  // contents are not looked at here.
  const Facts::Categories& exempt = scope.facts->exempt;
  const bool any = exempt.onItem || exempt.onAllowance || exempt.onCharge;
  return !any || !scope.facts->hrTaxTotals.empty();
}

// The sum, rounded to cents, of a value of the invoice's own Croatian VAT
// subtotals (those of category `only`, when given).
Decimal subtotalSum(const CroatianScope& scope, Name value, const char* only,
                    std::string_view label) {
  const DocumentNames& names = scope.site.names;
  Decimal sum;
  for (const xml::Element& total : ownBlocks(scope, Name::hrextac_HRTaxTotal)) {
    for (const xml::Element subtotal : total.children()) {
      if (!names.is(subtotal, Name::hrextac_HRTaxSubtotal)) continue;
      // A null `only` takes in every subtotal. Otherwise the categories are reduced to one flag
      // before anything is added, so a subtotal with two matching categories still counts once.
      if (only) {
        bool matches = false;
        names.each(subtotal, Path{Name::hrextac_HRTaxCategory}, [&](const xml::Element& category) {
          matches = matches || categoryCodeText(names, category) == only;
        });
        if (!matches) continue;
      }
      // A subtotal without the wanted value adds nothing and does not fail the sum.
      if (const auto amount = decimalOf(names.child(subtotal, value), label)) sum = sum + *amount;
    }
  }
  // Rounding happens once, after the addition: 0.004 + 0.004 is 0.008 and gives 0.01, where
  // rounding each part first would give 0.00.
  return sum.roundedToCents();
}

bool outOfScopeAddsUp(const CroatianScope& scope, std::string& why) {
  // The rule applies once the facts hold a Croatian monetary total; from then on the out-of-scope
  // amount is required.
  if (scope.facts->hrMonetaryTotals.empty()) return true;
  const auto stated = decimalOf(firstBelow(scope.site.names, scope.facts->hrMonetaryTotals,
                                           Name::hrextac_OutOfScopeOfVATAmount),
                                "HR neoporezivi iznos (HR-BT-24)");
  if (!stated) return false;
  // O subtotals with bases 12.50 and 7.50 give 20.00, and a base of 100.00 under another category
  // is left out.
  const Decimal expected =
      subtotalSum(scope, Name::cbc_TaxableAmount, "O", "HR osnovica kategorije PDV-a (HR-BT-16)");
  if (*stated == expected) return true;
  why = amounts(*stated, expected);
  return false;
}

bool croatianVatAddsUp(const CroatianScope& scope, std::string& why) {
  if (scope.facts->hrTaxTotals.empty()) return true;
  const auto stated =
      decimalOf(firstBelow(scope.site.names, scope.facts->hrTaxTotals, Name::cbc_TaxAmount),
                "HR ukupni iznos PDV-a (HR-BT-25)");
  if (!stated) return false;
  // No category is named, so all the subtotals count: VAT amounts of 25.00 and 13.00 must be
  // stated as 38.00.
  const Decimal expected =
      subtotalSum(scope, Name::cbc_TaxAmount, nullptr, "HR iznos kategorije PDV-a (HR-BT-17)");
  if (*stated == expected) return true;
  why = amounts(*stated, expected);
  return false;
}

// The amount due compared with 0: -1, 0, 1, or 2 for none (absent or NaN),
// which is neither above nor at most 0. A credit note's amount is turned
// round; an invoice's any amount counts.
struct Payable {
  // The flags are not opposites. Both stay false when no amount can be compared, and both become
  // true when an invoice has one amount above 0 and another at or below it.
  bool positive = false;
  bool atMostZero = false;
};

Payable payableOf(const CroatianScope& scope) {
  Payable payable;
  constexpr std::string_view label = "Iznos za plaćanje (BT-115)";
  const Path path{Name::cac_LegalMonetaryTotal, Name::cbc_PayableAmount};
  if (!scope.invoice()) {
    const auto amount = scope.first(path);
    if (!amount) return payable;
    // The sign is compared with exact values because 2 stands for no number; a test such as `sign
    // > 0` would take it for a positive amount. For a credit note, -50.00 gives -1 and counts as
    // positive.
    const int sign = compareWithZero(*amount, label);
    payable.positive = sign == -1;
    payable.atMostZero = sign == 0 || sign == 1;
    return payable;
  }
  scope.site.names.each(scope.site.node, path, [&](const xml::Element& amount) {
    const int sign = compareWithZero(amount, label);
    // Earlier results are kept, so the order of the amounts does not matter.
    payable.positive = payable.positive || sign == 1;
    payable.atMostZero = payable.atMostZero || sign == 0 || sign == -1;
  });
  return payable;
}

bool dueDateGiven(const CroatianScope& scope, std::string&) {
  const Payable payable = payableOf(scope);
  // An amount above 0 needs a due date, accepted in either place whatever the document's kind. An
  // amount at most 0 keeps the rule without one. With neither flag set the rule breaks, even where
  // a date is given.
  return (payable.positive &&
          (scope.has(Path{Name::cbc_DueDate}) ||
           scope.has(Path{Name::cac_PaymentMeans, Name::cbc_PaymentDueDate}))) ||
         payable.atMostZero;
}

bool dueDateWithin(const CroatianScope& scope, std::string& why) {
  // Unlike the rule on the date's presence, this one reads a single place chosen by the document's
  // kind: the invoice's own due date, or the credit note's date under its payment means.
  const auto date = scope.invoice()
                        ? scope.first(Path{Name::cbc_DueDate})
                        : scope.first(Path{Name::cac_PaymentMeans, Name::cbc_PaymentDueDate});
  if (date) {
    // The detail goes into a local string first, so `why` stays untouched when the amount due
    // excuses a date outside the range.
    std::string found;
    if (dateWithin(date, "Datum dospijeća (BT-9)", kLow, kHigh, false, found)) return true;
    if (payableOf(scope).atMostZero) return true;
    why = found;
    return false;
  }
  if (payableOf(scope).atMostZero) return true;
  why = "Datum dospijeća (BT-9) nije naveden";
  return false;
}

// Wraps a rule's body in a lambda without captures; the cast to void quiets the unused parameter
// warning in bodies that give no detail. Braces do not protect commas in a macro argument, so a
// comma in a body must stand inside parentheses, as those of Path{...} do within a call.
#define ACCBRIDGE_HR_RULE(body)                              \
  [](const CroatianScope& scope, std::string& why) -> bool { \
    (void)why;                                               \
    body                                                     \
  }

// `category` and `where` must be member names of the facts and of their category flags. `what`
// must be a string literal, since it is joined to the literals around it, and it has to read as
// the object of "Račun ima".
#define ACCBRIDGE_HR_BUYER_VAT(id, category, where, what)                      \
  CroatianRule {                                                               \
    id, &buyerVatIdFor<&Facts::category, &Facts::Categories::where>,           \
        "Račun ima " what ", pa mora navesti PDV identifikator kupca (BT-48)." \
  }

// An entry holds the rule's identifier, its test and the message for a breach. Short tests are
// written in place; those that need several steps or serve several rules are functions above.
const std::vector<CroatianRule> kInvoiceRules = {
    {"HR-BR-1", ACCBRIDGE_HR_RULE({
       const auto number = scope.site.names.child(scope.site.invoice, Name::cbc_ID);
       if (!hasXmlSpace(textOf(number))) return true;
       why = "Broj je '" + std::string(textOf(number)) + "'";
       return false;
     }),
     "Broj računa (BT-1) sadrži razmak ili drugu bjelinu."},
    {"HR-BR-40", ACCBRIDGE_HR_RULE({
       const auto date = scope.first(Path{Name::cbc_IssueDate});
       if (!date) {
         // Unlike the dates that go through optionalDate(), the issue date is required. The detail
         // is set here because dateWithin() is not reached.
         why = "Datum nije naveden";
         return false;
       }
       return dateWithin(date, "Datum izdavanja (BT-2)", "2026-01-01", kHigh, true, why);
     }),
     "Datum izdavanja računa (BT-2) mora biti od 1. 1. 2026. do 1. 1. 2100."},
    {"HR-BR-48", ACCBRIDGE_HR_RULE({
       return optionalDate(scope, Path{Name::cbc_TaxPointDate}, "Datum obveze PDV-a (BT-7)", why);
     }),
     "Datum nastanka obveze PDV-a (BT-7) mora biti od 1. 1. 1900. do prije 1. 1. 2100."},
    {"HR-BR-49", ACCBRIDGE_HR_RULE({
       return optionalDate(scope, Path{Name::cac_InvoicePeriod, Name::cbc_StartDate},
                           "Početak razdoblja (BT-73)", why);
     }),
     "Početak obračunskog razdoblja (BT-73) mora biti od 1. 1. 1900. do prije 1. 1. 2100."},
    {"HR-BR-50", ACCBRIDGE_HR_RULE({
       return optionalDate(scope, Path{Name::cac_InvoicePeriod, Name::cbc_EndDate},
                           "Kraj razdoblja (BT-74)", why);
     }),
     "Kraj obračunskog razdoblja (BT-74) mora biti od 1. 1. 1900. do prije 1. 1. 2100."},
    {"HR-BR-2", ACCBRIDGE_HR_RULE({
       const auto time = scope.first(Path{Name::cbc_IssueTime});
       return named(time, time && issueTimeWritten(textOf(time)), why);
     }),
     "Vrijeme izdavanja računa (HR-BT-2) mora biti navedeno kao hh:mm:ss."},
    {"HR-BR-34", ACCBRIDGE_HR_RULE({
       const auto process = scope.site.names.child(scope.site.invoice, Name::cbc_ProfileID);
       return named(process, process && processNamed(collapsed(textOf(process))), why);
     }),
     "Oznaka procesa (BT-23) mora biti navedena, od P1 do P12 ili P99:oznaka kupca."},
    {"HR-BR-42", ACCBRIDGE_HR_RULE({
       return charactersAtMost(textOf(scope.first(Path{Name::cbc_ProfileID})), 200);
     }),
     "Oznaka procesa (BT-23) ima više od 200 znakova."},
    {"HR-BR-43", ACCBRIDGE_HR_RULE({
       return charactersAtMost(
           textOf(scope.first(Path{Name::cac_ContractDocumentReference, Name::cbc_ID})), 1024);
     }),
     "Referenca ugovora (BT-12) ima više od 1024 znaka."},
    {"HR-BR-44", ACCBRIDGE_HR_RULE({
       return optionalDate(scope, Path{Name::cac_Delivery, Name::cbc_ActualDeliveryDate},
                           "Datum isporuke (BT-72)", why);
     }),
     "Stvarni datum isporuke (BT-72) mora biti od 1. 1. 1900. do prije 1. 1. 2100."},
    {"HR-BR-5", ACCBRIDGE_HR_RULE({
       const auto id = scope.first(Path{Name::cbc_CustomizationID});
       // The identifier has no white space of its own: trimming is as good
       // as collapsing here.
       return named(id, trimmedXml(textOf(id)) == kCroatianCustomization, why);
     }),
     "Identifikator specifikacije (BT-24) mora glasiti "
     "'urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.hr:cius-2025:1.0#conformant#urn:mfin.gov.hr:"
     "ext-2025:1.0'."},
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-S-1", standard, onItem,
                           "stavku sa standardnom ili sniženom stopom PDV-a (S)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-S-2", standard, onAllowance,
                           "popust sa standardnom ili sniženom stopom PDV-a (S)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-S-3", standard, onCharge,
                           "trošak sa standardnom ili sniženom stopom PDV-a (S)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-Z-1", zero, onItem, "stavku s nultom stopom PDV-a (Z)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-Z-2", zero, onAllowance, "popust s nultom stopom PDV-a (Z)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-Z-3", zero, onCharge, "trošak s nultom stopom PDV-a (Z)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-E-1", exempt, onItem, "stavku oslobođenu PDV-a (E)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-E-2", exempt, onAllowance, "popust oslobođen PDV-a (E)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-E-3", exempt, onCharge, "trošak oslobođen PDV-a (E)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-AE-1", reverseCharge, onItem,
                           "stavku s prijenosom porezne obveze (AE)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-AE-2", reverseCharge, onAllowance,
                           "popust s prijenosom porezne obveze (AE)"),
    ACCBRIDGE_HR_BUYER_VAT("HR-BR-AE-3", reverseCharge, onCharge,
                           "trošak s prijenosom porezne obveze (AE)"),
    {"HR-BR-26", &exemptHasCroatianBreakdown,
     "Račun sa stavkom, popustom ili troškom oslobođenim PDV-a (E) mora imati HR raspodjelu PDV-a "
     "(HR-BG-2)."},
    {"HR-BR-27", &taxBaseAddsUp,
     "HR osnovica za PDV (HR-BT-23) nije jednaka zbroju neto iznosa stavaka (BT-106) uz troškove "
     "(BT-108), bez popusta (BT-107) i bez HR neoporezivog iznosa (HR-BT-24)."},
    {"HR-BR-29", &outOfScopeTaxIsZero,
     "HR raspodjela PDV-a ima kategoriju izvan porezne osnovice (O), a nijedan HR iznos kategorije "
     "PDV-a (HR-BT-17) nije 0."},
    {"HR-BR-30", &outOfTaxBaseHasTotals,
     "Račun ima stavku ili trošak izvan porezne osnovice (HR:POVNAK, HR:PP, HR:PPMV, HR:N), pa "
     "mora "
     "imati HR ukupne iznose (HR-BG-3)."},
    {"HR-BR-32", &outOfScopeAddsUp,
     "HR neoporezivi iznos (HR-BT-24) nije jednak zbroju HR osnovica kategorije O."},
    {"HR-BR-54", &croatianVatAddsUp,
     "HR ukupni iznos PDV-a (HR-BT-25) nije jednak zbroju HR iznosa kategorija PDV-a (HR-BT-17)."},
    {"HR-BR-4", &dueDateGiven,
     "Iznos za plaćanje (BT-115) je veći od 0 ili nije naveden, a datum dospijeća (BT-9) nije "
     "naveden."},
    {"HR-BR-41", &dueDateWithin,
     "Datum dospijeća (BT-9) mora biti od 1. 1. 1900. do prije 1. 1. 2100."},
};

#undef ACCBRIDGE_HR_BUYER_VAT
#undef ACCBRIDGE_HR_RULE

}  // namespace

void runCroatianInvoiceRules(const Site& site, const CroatianHeader& header, std::size_t order,
                             std::vector<Broken>& broken) {
  // The scope carries a pointer to these facts, so they must outlive the run below; as a local of
  // this function they do. Rules read that pointer without a null test, so a scope for this table
  // must be given facts.
  const CroatianDocumentFacts facts =
      croatianDocumentFacts(site.document, site.names, site.invoice);
  runCroatianRules(kInvoiceRules, order, CroatianScope{site, &facts, header}, broken);
}

}  // namespace accbridge::parser::checks
