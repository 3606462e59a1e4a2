/*
 * Sorts the elements of a UBL document into groups and checks each against its group's table of
 * rules. addCroatianPatterns builds the pattern, whose constructor reads the document's header
 * once; after that groupOf picks a group from an element's name and ancestors, and run applies the
 * matching table. For lines, items and prices, run first fills scope.line, scope.item or
 * scope.price, which the rules of those tables dereference unchecked, so those tables depend on
 * that step. A rule returns true when it holds and may put the details in `why` when it does not.
 */
#include <memory>
#include <string>

#include "api/parser/checks/croatian_invoice_rules.h"
#include "api/parser/checks/croatian_line_reading.h"
#include "api/parser/checks/croatian_patterns.h"
#include "api/parser/checks/croatian_scope.h"
#include "api/parser/checks/rule.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

// The rule file's contexts, in its order: an element is looked at by the
// first it matches. A second context for the Croatian VAT subtotals follows
// in the file, with the same match as an earlier one; it is never reached,
// so its rules (HR-BR-28, HR-BR-S-10, -Z-10, -E-10, -AE-10) never break, at
// the exchange or here.
enum : Group {
  // The values count up from 0 and are used as numbers: they index the array in rulesOf and are
  // multiplied into each group's place in run. A new group therefore needs its table at the same
  // position in that array, and groupCount has to stay last.
  invoiceGroup,
  taxTotalGroup,
  taxSubtotalGroup,
  hrTaxSubtotalGroup,
  chargeGroup,
  allowanceGroup,
  billingReferenceGroup,
  supplierGroup,
  customerGroup,
  taxRepresentativeGroup,
  lineGroup,
  priceGroup,
  baseQuantityGroup,
  itemGroup,
  groupCount
};

// The limits handed to dateWithin. The rules' messages describe the lower one as allowed and the
// upper one as already too late.
constexpr std::string_view kLow = "1900-01-01";
constexpr std::string_view kHigh = "2100-01-01";

// Counts outward from the element: n = 1 is the parent, the last entry of `ancestors`. The size is
// tested first because the subtraction is unsigned and would wrap around for an element with fewer
// than n ancestors.
bool nthAncestorIs(const DocumentNames& names, const Ancestors& ancestors, std::size_t n,
                   Name name) {
  return ancestors.size() >= n && names.is(ancestors[ancestors.size() - n], name);
}

bool rootInvoice(const DocumentNames& names, const xml::Element& element) {
  return names.is(element, Name::ubl_Invoice) || names.is(element, Name::cn_CreditNote);
}

// [cbc:ChargeIndicator = true()] (or false()): any indicator read as that
// boolean. An indicator that is no boolean makes the context match nothing.
bool chargeIs(const DocumentNames& names, const xml::Element& item, bool value) {
  for (const xml::Element child : item.children()) {
    if (names.is(child, Name::cbc_ChargeIndicator) && booleanOf(textOf(child)) == value) {
      return true;
    }
  }
  return false;
}

// Only an allowance or charge directly below the document element gets a group. One inside a line
// or a price has more than one ancestor and is turned away here; those of a price are read by
// croatianPriceOf instead.
std::optional<Group> documentAllowanceOrCharge(const DocumentNames& names,
                                               const xml::Element& element,
                                               const Ancestors& ancestors) {
  if (ancestors.size() != 1 || !rootInvoice(names, ancestors[0])) return std::nullopt;
  // The order matters when an element carries two indicators, one true and one false: both
  // questions would be answered yes, and it is treated as a charge.
  if (chargeIs(names, element, true)) return chargeGroup;
  if (chargeIs(names, element, false)) return allowanceGroup;
  return std::nullopt;
}

// The names the rule file's contexts match; groupOf answers for no other.
const Starts kStarts{{Name::ubl_Invoice, Name::cn_CreditNote, Name::cac_TaxTotal,
                      Name::cac_TaxSubtotal, Name::cac_AllowanceCharge, Name::cac_BillingReference,
                      Name::cac_AccountingSupplierParty, Name::cac_AccountingCustomerParty,
                      Name::cac_TaxRepresentativeParty, Name::cac_InvoiceLine,
                      Name::cac_CreditNoteLine, Name::cac_Price, Name::cac_Item,
                      Name::cbc_BaseQuantity, Name::hrextac_HRTaxSubtotal}};

// The name alone settles most groups; ancestors are consulted just where the same name can stand
// in places the rules do not cover. The cases are the same names as in kStarts, so the two have to
// be changed together.
std::optional<Group> groupByName(const DocumentNames& names, Name name, const xml::Element& element,
                                 const Ancestors& ancestors) {
  switch (name) {
    case Name::ubl_Invoice:
    case Name::cn_CreditNote:
      return invoiceGroup;
    case Name::cac_TaxTotal:
      return taxTotalGroup;
    case Name::cac_TaxSubtotal:
      if (nthAncestorIs(names, ancestors, 1, Name::cac_TaxTotal)) return taxSubtotalGroup;
      return std::nullopt;
    case Name::cac_AllowanceCharge:
      return documentAllowanceOrCharge(names, element, ancestors);
    case Name::cac_BillingReference:
      return billingReferenceGroup;
    case Name::cac_AccountingSupplierParty:
      return supplierGroup;
    case Name::cac_AccountingCustomerParty:
      return customerGroup;
    case Name::cac_TaxRepresentativeParty:
      return taxRepresentativeGroup;
    case Name::cac_InvoiceLine:
    case Name::cac_CreditNoteLine:
      return lineGroup;
    case Name::cac_Price:
      return priceGroup;
    case Name::cac_Item:
      return itemGroup;
    case Name::cbc_BaseQuantity:
      // The context asks for a unit too; its one rule keeps a quantity
      // without one, which is the same and reads the unit once.
      if (nthAncestorIs(names, ancestors, 1, Name::cac_Price)) return baseQuantityGroup;
      return std::nullopt;
    case Name::hrextac_HRTaxSubtotal:
      // Climbs from the parent outward, and each level has to match without a gap. An
      // hrextac:HRTaxSubtotal elsewhere gets no group. What holds the ext:UBLExtensions is not
      // asked.
      if (nthAncestorIs(names, ancestors, 1, Name::hrextac_HRTaxTotal) &&
          nthAncestorIs(names, ancestors, 2, Name::hrextac_HRFISK20Data) &&
          nthAncestorIs(names, ancestors, 3, Name::ext_ExtensionContent) &&
          nthAncestorIs(names, ancestors, 4, Name::ext_UBLExtension) &&
          nthAncestorIs(names, ancestors, 5, Name::ext_UBLExtensions)) {
        return hrTaxSubtotalGroup;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Any of the elements' text differs from `HR`, as written.
bool anyCountryNotCroatian(const CroatianScope& scope, const Path& path) {
  // Starts from false, so a party without any country code is not taken as foreign and its
  // identifier is still checked. One differing code among several is enough, and `hr` in small
  // letters differs.
  bool other = false;
  scope.site.names.each(scope.site.node, path,
                        [&](const xml::Element& code) { other = other || textOf(code) != "HR"; });
  return other;
}

// A party's HR VAT identifier or tax number must be a valid OIB unless the
// party is outside Croatia or gives no tax scheme.
bool partyOib(const CroatianScope& scope, std::string& why) {
  // Only the first identifier in document order is tested; a valid OIB in a second
  // cac:PartyTaxScheme does not make up for a wrong one in the first.
  const auto id = scope.first(Path{Name::cac_Party, Name::cac_PartyTaxScheme, Name::cbc_CompanyID});
  if (oibHolds(id) ||
      anyCountryNotCroatian(scope, Path{Name::cac_Party, Name::cac_PostalAddress, Name::cac_Country,
                                        Name::cbc_IdentificationCode}) ||
      !scope.has(Path{Name::cac_Party, Name::cac_PartyTaxScheme})) {
    return true;
  }
  why = id ? "Navedeno je '" + std::string(textOf(id)) + "'" : "Identifikator nije naveden";
  return false;
}

// A line's reference to an order, despatch or receipt rules out the same
// reference on the document holding the line.
bool referencedOnce(const CroatianScope& scope, bool CroatianLine::*onLine,
                    bool CroatianHeader::*onDocument) {
  // The member pointers choose which pair of flags is compared, so one function serves HR-BR-17,
  // -18 and -19. With an order reference on both the line and its parent document the result is
  // false; with one on either side alone, or on neither, it is true.
  if (!(scope.line->*onLine) || !scope.site.parent) return true;
  return !(scope.headerOf(*scope.site.parent).*onDocument);
}

// An absent date holds without dateWithin being called. HR-BR-45 differs: it passes the date on
// even when there is none.
bool lineDate(const std::optional<xml::Element>& date, std::string_view label, std::string& why) {
  return !date || dateWithin(date, label, kLow, kHigh, false, why);
}

// Names the item's line, by its number, in `why`; nothing for a line
// without one.
void nameLine(const CroatianScope& scope, std::string& why) {
  // The callers check items, so the parent is the line. Whatever happens here, they still return
  // false: without a number the rule is broken just the same, only `why` stays as it was.
  if (!scope.site.parent) return;
  const std::string_view line = textOf(scope.site.names.child(*scope.site.parent, Name::cbc_ID));
  if (line.empty()) return;
  why = "Stavka '";
  why += line;
  why += '\'';
}

// Holds in three cases: there is a code from list `CG`; there is no code and the document is
// exempt; or the document is exempt and a code names another list. A code without a listID is not
// enough even on an exempt document, since it sets `classified` but neither list flag. The
// exemption comes from the header of the item's grandparent, the document around the line, and an
// item without a grandparent counts as not exempt.
bool classifiedAsKpd(const CroatianScope& scope, std::string& why) {
  const bool any = scope.item->classified;
  const bool listCg = scope.item->classifiedCg;
  const bool otherList = scope.item->classifiedOther;
  const bool exempt =
      scope.site.grandparent && scope.headerOf(*scope.site.grandparent).withoutClassification;
  if ((any && listCg) || (!any && exempt) || (exempt && otherList)) return true;
  nameLine(scope, why);
  return false;
}

// Wraps a rule's body in a lambda without captures, so it can stand in the same table slot as a
// plain function such as &partyOib. Commas in a body have to be inside parentheses: braces do not
// shield them from the preprocessor, which would take what follows as a second macro argument. The
// cast to void keeps bodies that never touch `why` free of unused parameter warnings.
#define ACCBRIDGE_HR_RULE(body)                              \
  [](const CroatianScope& scope, std::string& why) -> bool { \
    (void)why;                                               \
    body                                                     \
  }

// The number limits of the value the path reaches, for HR-BR-56.
#define ACCBRIDGE_HR_LIMITS(...)                                                                \
  CroatianRule {                                                                                \
    "HR-BR-56", ACCBRIDGE_HR_RULE({ return numberFits(scope.first(Path{__VA_ARGS__}), why); }), \
        kLimits                                                                                 \
  }

// The same for a value the context's one pass found.
#define ACCBRIDGE_HR_LIMITS_READ(reading, value)                                              \
  CroatianRule {                                                                              \
    "HR-BR-56", ACCBRIDGE_HR_RULE({ return numberFits(scope.reading->value, why); }), kLimits \
  }

// The limit macros name this text, but it is looked up only where they are expanded. It can
// therefore follow them, as long as it precedes the tables.
constexpr const char* kLimits =
    "Cijena, stopa PDV-a ili količina smije imati najviše 10 decimala i manje od 30 znakova.";

// Compares the extension's VAT total with the cbc:TaxAmount of this cac:TaxTotal. The steps run
// from cheapest excuse to failure: no parent or no Croatian total holds, equal amounts hold, a
// differing currency holds, and what is left is broken. A missing amount on either side cannot be
// equal, so it goes on to the currency question instead of passing.
const std::vector<CroatianRule> kTaxTotalRules = {
    {"HR-BR-55", ACCBRIDGE_HR_RULE({
       const DocumentNames& names = scope.site.names;
       if (!scope.site.parent) return true;
       std::vector<xml::Element> totals;
       for (const xml::Element& data : croatianExtensionData(names, *scope.site.parent)) {
         for (const xml::Element child : data.children()) {
           if (names.is(child, Name::hrextac_HRTaxTotal)) totals.push_back(child);
         }
       }
       if (totals.empty()) return true;
       std::optional<xml::Element> croatian;
       for (const xml::Element& total : totals) {
         // The assignment inside the condition is intended: the loop stops at the first total that
         // has a cbc:TaxAmount, and `croatian` stays empty if none does.
         if ((croatian = names.child(total, Name::cbc_TaxAmount))) break;
       }
       const auto tax = scope.first(Path{Name::cbc_TaxAmount});
       if (croatian && tax &&
           castDecimal(*croatian, "HR ukupni iznos PDV-a (HR-BT-25)") ==
               castDecimal(*tax, "Ukupni iznos PDV-a (BT-110)")) {
         return true;
       }
       // A VAT total in another currency than the invoice's is not compared.
       bool otherCurrency = false;
       names.each(scope.site.node, Path{Name::cbc_TaxAmount}, [&](const xml::Element& amount) {
         // An amount without a currencyID gives no ground to skip the comparison, so it leaves the
         // flag alone.
         const auto currency = amount.attribute("currencyID");
         if (!currency) return;
         // With a cbc:DocumentCurrencyCode of `EUR`, an amount marked `USD` sets the flag and the
         // rule holds despite unequal totals. If the document has no currency code, nothing is
         // visited, the flag stays false and the difference is reported. The parent can be
         // dereferenced because the rule returned early without one.
         names.each(*scope.site.parent, Path{Name::cbc_DocumentCurrencyCode},
                    [&](const xml::Element& code) {
                      otherCurrency = otherCurrency || textOf(code) != *currency;
                    });
       });
       if (otherCurrency) return true;
       why = "HR iznos je '" + std::string(textOf(croatian)) + "', ukupni iznos PDV-a '" +
             std::string(textOf(tax)) + "'";
       return false;
     }),
     "HR ukupni iznos PDV-a (HR-BT-25) nije jednak ukupnom iznosu PDV-a (BT-110)."},
};

// HR-BR-56 stands in several tables under the same name, each time for a number its own element
// holds.
const std::vector<CroatianRule> kTaxSubtotalRules = {
    ACCBRIDGE_HR_LIMITS(Name::cac_TaxCategory, Name::cbc_Percent)};

const std::vector<CroatianRule> kHrTaxSubtotalRules = {
    ACCBRIDGE_HR_LIMITS(Name::hrextac_HRTaxCategory, Name::cbc_Percent)};

// HR-BR-11 and HR-BR-13 have the same shape and two ways to hold: exemptOrOutOfScope together with
// the required detail (a name for the first, a reason or its code for the second), or both
// notExempt and notOutOfScope. Codes that set none of these flags satisfy neither way, so the rule
// breaks. The detail is looked for in all the charge's tax categories, not just in the one with
// the exempt code.
const std::vector<CroatianRule> kChargeRules = {
    {"HR-BR-11", ACCBRIDGE_HR_RULE({
       const CategoryCodes codes =
           categoryCodesOf(scope.site.names, scope.site.node, Name::cac_TaxCategory);
       return (codes.exemptOrOutOfScope &&
               scope.has(Path{Name::cac_TaxCategory, Name::cbc_Name})) ||
              (codes.notExempt && codes.notOutOfScope);
     }),
     "Trošak na razini dokumenta (BG-21) oslobođen PDV-a ili izvan njega (E, O) mora imati HR "
     "oznaku kategorije PDV-a (HR-BT-6)."},
    {"HR-BR-13", ACCBRIDGE_HR_RULE({
       const CategoryCodes codes =
           categoryCodesOf(scope.site.names, scope.site.node, Name::cac_TaxCategory);
       const bool reason = scope.has(Path{Name::cac_TaxCategory, Name::cbc_TaxExemptionReason}) ||
                           scope.has(Path{Name::cac_TaxCategory, Name::cbc_TaxExemptionReasonCode});
       return (codes.exemptOrOutOfScope && reason) || (codes.notExempt && codes.notOutOfScope);
     }),
     "Trošak na razini dokumenta (BG-21) oslobođen PDV-a ili izvan njega (E, O) mora imati razlog "
     "ili oznaku razloga oslobođenja."},
    ACCBRIDGE_HR_LIMITS(Name::cac_TaxCategory, Name::cbc_Percent),
};

const std::vector<CroatianRule> kAllowanceRules = {
    ACCBRIDGE_HR_LIMITS(Name::cac_TaxCategory, Name::cbc_Percent)};

// HR-BR-6 asks for number and date separately, so they may come from different
// cac:InvoiceDocumentReference elements. HR-BR-45 fills `why` itself when the date is missing, as
// there is then no value to quote.
const std::vector<CroatianRule> kBillingReferenceRules = {
    {"HR-BR-6", ACCBRIDGE_HR_RULE({
       return scope.has(Path{Name::cac_InvoiceDocumentReference, Name::cbc_ID}) &&
              scope.has(Path{Name::cac_InvoiceDocumentReference, Name::cbc_IssueDate});
     }),
     "Referenca na prethodni račun (BG-3) mora imati njegov broj (BT-25) i datum izdavanja "
     "(BT-26)."},
    {"HR-BR-45", ACCBRIDGE_HR_RULE({
       const auto date = scope.first(Path{Name::cac_InvoiceDocumentReference, Name::cbc_IssueDate});
       if (!date) why = "Datum nije naveden";
       return dateWithin(date, "Datum prethodnog računa (BT-26)", kLow, kHigh, false, why);
     }),
     "Datum izdavanja prethodnog računa (BT-26) mora biti od 1. 1. 1900. do prije 1. 1. 2100."},
};

// The operator's rules, HR-BR-37 and HR-BR-9, read cac:SellerContact directly below the supplier
// element, while the others start from its cac:Party.
const std::vector<CroatianRule> kSupplierRules = {
    {"HR-BR-7", ACCBRIDGE_HR_RULE({
       return scope.has(Path{Name::cac_Party, Name::cbc_EndpointID});
     }),
     "Elektronička adresa prodavatelja (BT-34) nije navedena."},
    {"HR-BR-37", ACCBRIDGE_HR_RULE({
       return scope.has(Path{Name::cac_SellerContact, Name::cbc_Name});
     }),
     "Oznaka operatera (HR-BT-4) nije navedena."},
    {"HR-BR-9", ACCBRIDGE_HR_RULE({
       const auto id = scope.first(Path{Name::cac_SellerContact, Name::cbc_ID});
       const std::string_view text = textOf(id);
       if (id && oibHolds(id) && text.size() == 11 &&
           text.find_first_not_of("0123456789") == std::string_view::npos) {
         // Stricter than oibHolds alone: the text as written must be exactly 11 digits. A number
         // with a two-letter prefix is 13 characters long and fails here, whatever oibHolds says
         // of it.
         return true;
       }
       why = id ? "Navedeno je '" + std::string(text) + "'" : "OIB nije naveden";
       return false;
     }),
     "OIB operatera (HR-BT-5) mora biti naveden kao 11 znamenki s ispravnom kontrolnom znamenkom."},
    {"HR-BR-54", &partyOib,
     "PDV identifikator prodavatelja iz Hrvatske (BT-31) nije ispravan OIB."},
};

// The customer can share partyOib with the supplier because both elements hold their details below
// a cac:Party, where that function's paths begin.
const std::vector<CroatianRule> kCustomerRules = {
    {"HR-BR-10", ACCBRIDGE_HR_RULE({
       return scope.has(Path{Name::cac_Party, Name::cbc_EndpointID});
     }),
     "Elektronička adresa kupca (BT-49) nije navedena."},
    {"HR-BR-53", &partyOib, "PDV identifikator kupca iz Hrvatske (BT-48) nije ispravan OIB."},
};

// partyOib does not fit here: a tax representative has no cac:Party level, so the paths start at
// the element itself. There is also no way out for a missing cac:PartyTaxScheme, which partyOib
// does accept.
const std::vector<CroatianRule> kTaxRepresentativeRules = {
    {"HR-BR-53", ACCBRIDGE_HR_RULE({
       const auto id = scope.first(Path{Name::cac_PartyTaxScheme, Name::cbc_CompanyID});
       if (oibHolds(id) ||
           anyCountryNotCroatian(scope, Path{Name::cac_PostalAddress, Name::cac_Country,
                                             Name::cbc_IdentificationCode})) {
         return true;
       }
       why = id ? "Navedeno je '" + std::string(textOf(id)) + "'" : "Identifikator nije naveden";
       return false;
     }),
     "PDV identifikator poreznog zastupnika (BT-63) mora biti ispravan OIB, osim za zastupnika "
     "izvan Hrvatske."},
};

// These rules read scope.line, gathered beforehand, rather than following paths again. Optional
// values hold when absent: a line without a base quantity passes HR-BR-20, and one without a
// period passes HR-BR-51 and HR-BR-52.
const std::vector<CroatianRule> kLineRules = {
    {"HR-BR-17", ACCBRIDGE_HR_RULE({
       return referencedOnce(scope, &CroatianLine::orderReference, &CroatianHeader::orderReference);
     }),
     "Narudžbenica je navedena i na stavci (HR-BT-9) i na računu (BT-13)."},
    {"HR-BR-18", ACCBRIDGE_HR_RULE({
       return referencedOnce(scope, &CroatianLine::despatchReference,
                             &CroatianHeader::despatchReference);
     }),
     "Otpremnica je navedena i na stavci (HR-BT-10) i na računu (BT-16)."},
    {"HR-BR-19", ACCBRIDGE_HR_RULE({
       return referencedOnce(scope, &CroatianLine::receiptReference,
                             &CroatianHeader::receiptReference);
     }),
     "Primka je navedena i na stavci (HR-BT-11) i na računu (BT-15)."},
    {"HR-BR-20", ACCBRIDGE_HR_RULE({
       const auto& quantity = scope.line->baseQuantity;
       if (!quantity) return true;
       if (decimalAboveZero(*quantity, "Jedinična količina cijene (BT-149)")) return true;
       why = "Navedeno je '" + std::string(textOf(quantity)) + "'";
       return false;
     }),
     "Jedinična količina cijene artikla (BT-149) mora biti veća od 0."},
    {"HR-BR-51", ACCBRIDGE_HR_RULE({
       return lineDate(scope.line->startDate, "Početak razdoblja stavke (BT-134)", why);
     }),
     "Početak obračunskog razdoblja stavke (BT-134) mora biti od 1. 1. 1900. do prije 1. 1. "
     "2100."},
    {"HR-BR-52", ACCBRIDGE_HR_RULE({
       return lineDate(scope.line->endDate, "Kraj razdoblja stavke (BT-135)", why);
     }),
     "Kraj obračunskog razdoblja stavke (BT-135) mora biti od 1. 1. 1900. do prije 1. 1. 2100."},
    ACCBRIDGE_HR_LIMITS_READ(line, quantity),
    ACCBRIDGE_HR_LIMITS_READ(line, itemRate),
};

// One entry per number, so each is measured on its own. The base quantity is also looked at from
// two other groups: the line's HR-BR-20 wants it above 0, and HR-BR-21 compares its unit.
const std::vector<CroatianRule> kPriceRules = {
    ACCBRIDGE_HR_LIMITS_READ(price, amount),
    ACCBRIDGE_HR_LIMITS_READ(price, allowanceAmount),
    ACCBRIDGE_HR_LIMITS_READ(price, allowanceBase),
    ACCBRIDGE_HR_LIMITS_READ(price, baseQuantity),
};

// The element checked is the cbc:BaseQuantity itself, so its parent is the price and its
// grandparent the line. Without a grandparent or a unitCode there is nothing to compare and the
// rule holds.
const std::vector<CroatianRule> kBaseQuantityRules = {
    {"HR-BR-21", ACCBRIDGE_HR_RULE({
       const auto& line = scope.site.grandparent;
       const auto unit = scope.site.node.attribute("unitCode");
       if (!line || !unit) return true;
       const DocumentNames& names = scope.site.names;
       const Name quantity =
           scope.invoice() ? Name::cbc_InvoicedQuantity : Name::cbc_CreditedQuantity;
       // One pass over the line: whether it has a quantity of either name,
       // and whether one of the document's own has the price's unit.
       bool anyQuantity = false;
       bool same = false;
       for (const xml::Element child : line->children()) {
         const bool invoiced = names.is(child, Name::cbc_InvoicedQuantity);
         if (!invoiced && !names.is(child, Name::cbc_CreditedQuantity)) continue;
         // Counts a quantity of either name, though only one of the document's own kind can match
         // below. An invoice line holding just a cbc:CreditedQuantity therefore breaks the rule
         // even if the units agree.
         anyQuantity = true;
         // Comparing the two booleans picks the quantity of the document's own kind. With a price
         // unit of `KGM`, a cbc:InvoicedQuantity in `KGM` on an invoice sets `same`, and one in
         // `C62` does not. A quantity without a unitCode is an empty optional and never equals the
         // price's unit, which is known to be there.
         same = same || ((invoiced == (quantity == Name::cbc_InvoicedQuantity)) &&
                         child.attribute("unitCode") == unit);
       }
       if (!anyQuantity || same) return true;
       why = "Jedinica cijene je '" + std::string(*unit) + "'";
       return false;
     }),
     "Jedinica mjere jedinične količine cijene (BT-150) nije jedinica obračunate količine "
     "(BT-130)."},
};

// All of these read scope.item. HR-BR-16, -25 and -36 name the line in `why`, since the item has
// no number of its own that they could quote.
const std::vector<CroatianRule> kItemRules = {
    {"HR-BR-16", ACCBRIDGE_HR_RULE({
       const CategoryCodes& codes = scope.item->codes;
       if ((codes.exemptOrOutOfScope && scope.item->categoryName) ||
           (codes.notExempt && codes.notOutOfScope)) {
         // The name may belong to a different category than the exempt code, because
         // croatianItemOf gathers both over all the item's categories.
         return true;
       }
       nameLine(scope, why);
       return false;
     }),
     "Stavka oslobođena PDV-a ili izvan njega (E, O) mora imati HR oznaku kategorije PDV-a "
     "(HR-BT-12)."},
    {"HR-BR-25", &classifiedAsKpd,
     "Artikl mora imati klasifikaciju iz sheme CG (KPD), osim na računu za predujam i na "
     "odobrenju."},
    {"HR-BR-36", ACCBRIDGE_HR_RULE({
       const CategoryCodes& codes = scope.item->codes;
       // As written, the rule asks any item for a reason unless its
       // categories are neither E nor O.
       if (scope.item->exemptionReason || (codes.notExempt && codes.notOutOfScope)) {
         // Looser than HR-BR-16: a reason is enough by itself, without asking whether any category
         // is exempt or out of scope.
         return true;
       }
       nameLine(scope, why);
       return false;
     }),
     "Stavka oslobođena PDV-a ili izvan njega (E, O) mora imati razlog ili oznaku razloga "
     "oslobođenja (HR-BT-13, HR-BT-14)."},
    {"HR-BR-46", ACCBRIDGE_HR_RULE({ return charactersAtMost(textOf(scope.item->name), 1024); }),
     "Naziv artikla (BT-153) ima više od 1024 znaka."},
    {"HR-BR-47",
     ACCBRIDGE_HR_RULE({ return charactersAtMost(textOf(scope.item->description), 4096); }),
     "Opis artikla (BT-154) ima više od 4096 znakova."},
};

#undef ACCBRIDGE_HR_LIMITS_READ
#undef ACCBRIDGE_HR_LIMITS
#undef ACCBRIDGE_HR_RULE

// The position in the array is the group's value, so the order has to follow the enum exactly. The
// first entry is null because the invoice's rules are run elsewhere. A group added to the enum but
// not here would leave a null in the last slot, which run would dereference.
const std::vector<CroatianRule>* rulesOf(Group group) {
  static const std::vector<CroatianRule>* const groups[groupCount] = {nullptr,
                                                                      &kTaxTotalRules,
                                                                      &kTaxSubtotalRules,
                                                                      &kHrTaxSubtotalRules,
                                                                      &kChargeRules,
                                                                      &kAllowanceRules,
                                                                      &kBillingReferenceRules,
                                                                      &kSupplierRules,
                                                                      &kCustomerRules,
                                                                      &kTaxRepresentativeRules,
                                                                      &kLineRules,
                                                                      &kPriceRules,
                                                                      &kBaseQuantityRules,
                                                                      &kItemRules};
  return groups[group];
}

// Holds the header of a single document, so an instance must not be used for another one. Its
// methods are const and leave that header as the constructor read it.
class CroatianRulePattern final : public Pattern {
 public:
  CroatianRulePattern(const DocumentNames& names, const xml::Element& root)
      : header_(croatianHeaderOf(names, root, names.is(root, Name::ubl_Invoice))) {}

  RuleSet ruleSet() const override { return RuleSet::hrCius; }

  const Starts& starts() const override { return kStarts; }

  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    // An element whose name is not in the checks' table is dismissed after this one lookup, before
    // any ancestors are examined.
    const std::optional<Name> name = names.nameOf(element);
    if (!name) return std::nullopt;
    return groupByName(names, *name, element, ancestors);
  }

  // The group's value gives the first place of its rules: the invoice starts at 0, the line group,
  // value 10, at 640 and the price group at 704. A table with more than 64 rules would run into
  // the places of the next group.
  void run(Group group, const Site& site, std::vector<Broken>& broken) const override {
    // Each group's rules keep their place in the file: 64 apart leaves room.
    const std::size_t order = std::size_t{group} * 64;
    // Has to return before rulesOf is dereferenced below, as the entry for this group is null.
    if (group == invoiceGroup) {
      runCroatianInvoiceRules(site, header_, order, broken);
      return;
    }
    CroatianScope scope{site, nullptr, header_};
    const std::vector<CroatianRule>& rules = *rulesOf(group);
    // The rules of a line, an item or a price read what one pass over its
    // children gathered.
    switch (group) {
      case lineGroup: {
        // A local of this case, and the scope only points to it. The rules must therefore run
        // inside the case, before it goes away; the same goes for the item and the price below.
        const CroatianLine line = croatianLineOf(site.names, site.node, scope.invoice());
        scope.line = &line;
        runCroatianRules(rules, order, scope, broken);
        return;
      }
      case itemGroup: {
        const CroatianItem item = croatianItemOf(site.names, site.node);
        scope.item = &item;
        runCroatianRules(rules, order, scope, broken);
        return;
      }
      case priceGroup: {
        const CroatianPrice price = croatianPriceOf(site.names, site.node);
        scope.price = &price;
        runCroatianRules(rules, order, scope, broken);
        return;
      }
      // The remaining tables work from the site and the header alone, and scope.line, scope.item
      // and scope.price are not filled for them. A table whose rules read one of those needs a
      // case of its own.
      default:
        runCroatianRules(rules, order, scope, broken);
        return;
    }
  }

 private:
  CroatianHeader header_;
};

}  // namespace

// When the rules do not apply, `patterns` is left untouched and the result is null, so the caller
// can keep the result without a check.
std::unique_ptr<Pattern> addCroatianPatterns(const DocumentNames& names, const xml::Element& root,
                                             std::vector<const Pattern*>& patterns) {
  if (!croatianRulesApply(names, root)) return nullptr;
  auto rules = std::make_unique<CroatianRulePattern>(names, root);
  patterns.push_back(&croatianEmptyElementPattern());
  // A plain pointer to an object owned by the returned unique_ptr. Handing over the ownership does
  // not move the object, so the pointer stays valid until the caller lets the result go;
  // `patterns` must not be used after that.
  patterns.push_back(rules.get());
  patterns.push_back(&croatianCodeListPattern());
  return rules;
}

}  // namespace accbridge::parser::checks
