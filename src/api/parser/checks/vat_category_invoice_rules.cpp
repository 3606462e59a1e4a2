/*
 * Checks for each VAT category code that its use on lines, allowances and charges agrees with the
 * breakdowns and with the identifiers the parties give. Most rules are constant rows of two kinds,
 * PartyRule and BreakdownRule; a row is the template argument of partiesKept() or breakdownKept(),
 * which gives it a check function of its own. The checks get their numbers through countOf() and
 * their party flags through needsMet(), both from the one summary of the document.
 * addVatCategoryInvoiceRules() puts the rows and a few checks written by hand into the caller's
 * list, whose order matters.
 */
#include "api/parser/checks/vat_category_invoice_rules.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/term_values.h"
#include "api/parser/checks/vat_categories.h"

namespace accbridge::parser::checks {

namespace {

// Names one count of CategoryCounts except for the code, so that the same selector serves the rows
// of several codes.
struct Selector {
  Where where;
  Match match;
  bool vat;  // [cac:TaxScheme/normalize-space(upper-case(cbc:ID)) = 'VAT']
};

// A code that vatCategoryCodeIndex() does not list shares one count with all other unknown codes,
// so a row for a new code needs its entry there first.
std::size_t countOf(const Scope& scope, const Selector& selector, std::string_view text) {
  return vatCategoriesOf(scope).counts.count(selector.where, selector.vat, selector.match,
                                             vatCategoryCodeIndex(text));
}

// What a category asks of the parties' identifiers.
enum class Needs : std::uint8_t {
  sellerTaxId,     // the seller's tax identifier or the representative's VAT one
  sellerVatId,     // the seller's or the representative's VAT identifier
  reverseCharge,   // sellerTaxId, and the buyer's VAT identifier or legal registration
  intraCommunity,  // sellerVatId, and the buyer's VAT identifier
  noVatIds,        // no VAT identifier of the seller, the representative or the buyer
};

// Judges the document as a whole, not the party of one line. The representative's VAT identifier
// stands in for the seller's, except under noVatIds, where it breaks the rule like the others.
bool needsMet(const Scope& scope, Needs needs) {
  const VatCategories& s = vatCategoriesOf(scope);
  switch (needs) {
    case Needs::sellerTaxId:
      return s.sellerTaxId || s.representativeVatId;
    case Needs::sellerVatId:
      return s.sellerVatId || s.representativeVatId;
    // A seller with a tax number outside the VAT scheme and a buyer with only a legal registration
    // pass here, but fail intraCommunity on both sides.
    case Needs::reverseCharge:
      return (s.sellerTaxId || s.representativeVatId) && (s.buyerVatId || s.buyerLegalId);
    case Needs::intraCommunity:
      return (s.sellerVatId || s.representativeVatId) && s.buyerVatId;
    // sellerTaxId is not asked: a seller identifier of another scheme is allowed beside category
    // 'O'.
    case Needs::noVatIds:
      return !s.sellerVatId && !s.representativeVatId && !s.buyerVatId;
  }
  return true;
}

// A rule of the form (exists(used) and needs) or not(exists(unless)): the
// two selections the same but for a few rules that filter them apart.
struct PartyRule {
  const char* id;
  const char* code;
  // Must find at least one category once `unless` has found one; the needs alone do not save the
  // rule.
  Selector used;
  // Decides whether the rule applies at all: with a count of 0 it is kept whatever the identifiers
  // are.
  Selector unless;
  Needs needs;
  const char* description;
};

// The three selectors most rows share: code with white space trimmed, VAT scheme only.
constexpr Selector kLineVat{Where::line, Match::collapsed, true};
constexpr Selector kAllowanceVat{Where::allowance, Match::collapsed, true};
constexpr Selector kChargeVat{Where::charge, Match::collapsed, true};

// What breaking a party rule means, after what the category is used on.
#define ACCBRIDGE_SELLER_TAX_ID                                                     \
  "nema PDV identifikatora (BT-31) ni poreznog broja (BT-32) prodavatelja, ni PDV " \
  "identifikatora poreznog zastupnika (BT-63)."
// These are macros because only string literals join with the literal before them; a constant
// could not follow the row's own words. They are undefined again after the last row.
#define ACCBRIDGE_SELLER_VAT_ID \
  "nema PDV identifikatora prodavatelja (BT-31) ni poreznog zastupnika (BT-63)."
#define ACCBRIDGE_REVERSE_CHARGE                                                            \
  "nema PDV identifikatora ili poreznog broja prodavatelja (BT-31, BT-32, BT-63) ili nema " \
  "PDV identifikatora ni oznake pravne osobe kupca (BT-48, BT-47)."
#define ACCBRIDGE_INTRA_COMMUNITY                                                          \
  "nema PDV identifikatora prodavatelja ili poreznog zastupnika (BT-31, BT-63) ili kupca " \
  "(BT-48)."
#define ACCBRIDGE_NO_VAT_IDS                                                           \
  "ima PDV identifikator prodavatelja (BT-31), poreznog zastupnika (BT-63) ili kupca " \
  "(BT-48)."

// The row is a reference template argument, so it must have static storage, as constants at
// namespace scope do. With two 'E' lines of the VAT scheme BR-E-02 counts 2 for both selections,
// and the seller's identifiers decide. The second parameter stays unnamed because a broken party
// rule has no count to report.
template <const PartyRule& rule>
bool partiesKept(const Scope& scope, std::string&) {
  if (countOf(scope, rule.unless, rule.code) == 0) return true;
  return countOf(scope, rule.used, rule.code) > 0 && needsMet(scope, rule.needs);
}

// The forms of the rule that a used category has its breakdown.
enum class BreakdownForm : std::uint8_t {
  // Used somewhere (any scheme) exactly when there is a breakdown of it.
  both,
  // Used (VAT scheme) exactly when there is a breakdown of it: counted as
  // written (of any scheme) when used, collapsed (VAT scheme) when not.
  bothWrittenAnyScheme,
  // As the form before, but a breakdown must be of the VAT scheme to count when the category is
  // used.
  bothWritten,
  // Used (VAT scheme, any tax category) only with exactly one breakdown.
  exactlyOne,
};

// `form` picks the branch and the selectors in breakdownKept(); the count found there goes into
// the message, not into `description`.
struct BreakdownRule {
  const char* id;
  const char* code;
  BreakdownForm form;
  const char* description;
};

// Compares how often the category is used with how often it is broken down. One 'E' line with two
// 'E' breakdowns, all of the VAT scheme, gives used = true and breakdowns = 2, which breaks
// exactlyOne and reports 2.
template <const BreakdownRule& rule>
bool breakdownKept(const Scope& scope, std::string& why) {
  const std::string_view code = rule.code;
  std::size_t breakdowns = 0;
  bool kept = true;
  if (rule.form == BreakdownForm::exactlyOne) {
    // anyTaxCategory includes the breakdowns themselves, so a breakdown is a use too: one on its
    // own passes, two on their own fail. It leaves out cac:ClassifiedTaxCategory, which is why the
    // lines are asked for apart.
    const bool used = countOf(scope, {Where::anyTaxCategory, Match::collapsed, true}, code) > 0 ||
                      countOf(scope, kLineVat, code) > 0;
    breakdowns = countOf(scope, {Where::breakdown, Match::collapsed, true}, code);
    kept = !used || breakdowns == 1;
  } else {
    // Only `both` ignores the scheme, on the side of the uses as well as on that of the
    // breakdowns.
    const bool vat = rule.form != BreakdownForm::both;
    // Here a breakdown is no use. allowanceCharge also takes in entries whose indicator cannot be
    // read, which a sum of allowance and charge would miss.
    const std::size_t used = countOf(scope, {Where::allowanceCharge, Match::collapsed, vat}, code) +
                             countOf(scope, {Where::line, Match::collapsed, vat}, code);
    // Match::written is strict about white space: with an 'L' line and a breakdown whose ID is " L
    // " the count is 0 and the rule is broken.
    const Selector whenUsed = rule.form == BreakdownForm::both
                                  ? Selector{Where::breakdown, Match::collapsed, false}
                              : rule.form == BreakdownForm::bothWrittenAnyScheme
                                  ? Selector{Where::breakdown, Match::written, false}
                                  : Selector{Where::breakdown, Match::written, true};
    // Without a use the looser comparison is taken, so that " L " is still found as a breakdown
    // nobody uses.
    const Selector whenNot{Where::breakdown, Match::collapsed, vat};
    breakdowns = countOf(scope, used > 0 ? whenUsed : whenNot, code);
    // When used, one breakdown or several will do; when not used, there may be none.
    kept = used > 0 ? breakdowns > 0 : breakdowns == 0;
  }
  // The number depends on the selector chosen above: 0 can mean that a breakdown exists but is
  // written with white space or, where the form asks for it, is not of the VAT scheme.
  if (!kept)
    why = "Rekapitulacija te kategorije navedena je " + std::to_string(breakdowns) + " puta";
  return kept;
}

// cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory[VAT]/cbc:ID[normalize-space(.)
// = code] below the invoice.
bool hasBreakdown(const Scope& scope, std::string_view code) {
  return countOf(scope, {Where::breakdown, Match::collapsed, true}, code) > 0;
}

// string-length(path) > 1, the first element the path reaches.
bool longerThanOne(const Scope& scope, const Path& path) {
  // A missing element and one without text both give false, as does a single character. Only the
  // length counts, not whether the text is a date or a country code.
  const auto element = scope.names.first(scope.invoice, path);
  return element && characterCount(element->text().value_or(std::string_view())) > 1;
}

// Applies only with a 'K' breakdown of the VAT scheme. The delivery date is tried first, and a
// period takes its place if there is none.
bool intraCommunityDelivery(const Scope& scope, std::string&) {
  if (!hasBreakdown(scope, "K")) return true;
  if (longerThanOne(scope, Path{Name::cac_Delivery, Name::cbc_ActualDeliveryDate})) return true;
  bool period = false;
  scope.names.each(scope.invoice, Path{Name::cac_InvoicePeriod}, [&](const xml::Element& p) {
    // An empty cac:InvoicePeriod states no period; one child in one of the periods is enough.
    if (p.children().begin() != p.children().end()) period = true;
  });
  return period;
}

// Unlike the delivery date, the country has no substitute: with a 'K' breakdown its code must be
// there.
bool intraCommunityCountry(const Scope& scope, std::string&) {
  return !hasBreakdown(scope, "K") ||
         longerThanOne(scope,
                       Path{Name::cac_Delivery, Name::cac_DeliveryLocation, Name::cac_Address,
                            Name::cac_Country, Name::cbc_IdentificationCode});
}

// With a breakdown not subject to VAT, no category but 'O' where the rule
// looks.
template <Where where>
bool notSubjectAlone(const Scope& scope, std::string& why) {
  // The 'O' breakdown is what switches the rule on; an 'O' line alone does not.
  if (!hasBreakdown(scope, "O")) return true;
  // Counts categories of the VAT scheme whose code is not 'O', among them those with an unknown
  // code or none. With breakdowns 'O' and 'S' that is 2 - 1 = 1, and the message says 1.
  const std::size_t others = countOf(scope, {where, Match::collapsedNotEqual, true}, "O");
  if (others == 0) return true;
  why = "Drugih kategorija: " + std::to_string(others);
  return false;
}

// The rules, one table per form, in the artefact's order of categories.
constexpr BreakdownRule kAeBreakdown{"BR-AE-01", "AE", BreakdownForm::exactlyOne,
                                     "Za prijenos porezne obveze (kategorija 'AE') mora biti točno "
                                     "jedna rekapitulacija PDV-a te kategorije."};
// The rows of a code for lines, allowances and charges are judged apart but ask the same of the
// parties. An invoice with an 'AE' line and an 'AE' allowance but no identifier of the buyer
// breaks both this rule and the next.
constexpr PartyRule kAe02{
    "BR-AE-02",
    "AE",
    kLineVat,
    kLineVat,
    Needs::reverseCharge,
    "Stavka s prijenosom porezne obveze (kategorija 'AE'), a " ACCBRIDGE_REVERSE_CHARGE};
constexpr PartyRule kAe03{
    "BR-AE-03",
    "AE",
    kAllowanceVat,
    kAllowanceVat,
    Needs::reverseCharge,
    "Popust s prijenosom porezne obveze (kategorija 'AE'), a " ACCBRIDGE_REVERSE_CHARGE};
constexpr PartyRule kAe04{
    "BR-AE-04",
    "AE",
    kChargeVat,
    kChargeVat,
    Needs::reverseCharge,
    "Trošak s prijenosom porezne obveze (kategorija 'AE'), a " ACCBRIDGE_REVERSE_CHARGE};
constexpr BreakdownRule kEBreakdown{"BR-E-01", "E", BreakdownForm::exactlyOne,
                                    "Za oslobođenje od PDV-a (kategorija 'E') mora biti točno "
                                    "jedna rekapitulacija PDV-a te kategorije."};
// Asks only for the seller's side, so a buyer without identifiers is no obstacle here.
constexpr PartyRule kE02{
    "BR-E-02",          "E",
    kLineVat,           kLineVat,
    Needs::sellerTaxId, "Stavka oslobođena PDV-a (kategorija 'E'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr PartyRule kE03{
    "BR-E-03",          "E",
    kAllowanceVat,      kAllowanceVat,
    Needs::sellerTaxId, "Popust oslobođen PDV-a (kategorija 'E'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr PartyRule kE04{
    "BR-E-04",          "E",
    kChargeVat,         kChargeVat,
    Needs::sellerTaxId, "Trošak oslobođen PDV-a (kategorija 'E'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr BreakdownRule kGBreakdown{"BR-G-01", "G", BreakdownForm::exactlyOne,
                                    "Za izvoz izvan EU (kategorija 'G') mora biti točno jedna "
                                    "rekapitulacija PDV-a te kategorije."};
// A tax number of the seller outside the VAT scheme is not enough for this category, as it is for
// 'E'.
constexpr PartyRule kG02{
    "BR-G-02",          "G",
    kLineVat,           kLineVat,
    Needs::sellerVatId, "Stavka izvoza izvan EU (kategorija 'G'), a " ACCBRIDGE_SELLER_VAT_ID};
// `used` takes any scheme and `unless` the VAT scheme only. What the second finds the first finds
// too, so once the rule applies only the needs can break it.
constexpr PartyRule kG03{"BR-G-03",
                         "G",
                         {Where::allowance, Match::collapsed, false},
                         kAllowanceVat,
                         Needs::sellerVatId,
                         "Popust na izvoz izvan EU (kategorija 'G'), a " ACCBRIDGE_SELLER_VAT_ID};
constexpr PartyRule kG04{"BR-G-04",
                         "G",
                         {Where::charge, Match::collapsed, false},
                         kChargeVat,
                         Needs::sellerVatId,
                         "Trošak izvoza izvan EU (kategorija 'G'), a " ACCBRIDGE_SELLER_VAT_ID};
// The rule IDs say IC, but the code looked for in the document is 'K'.
constexpr BreakdownRule kIcBreakdown{"BR-IC-01", "K", BreakdownForm::exactlyOne,
                                     "Za isporuku unutar EU (kategorija 'K') mora biti točno "
                                     "jedna rekapitulacija PDV-a te kategorije."};
// Both sides need a VAT identifier; the buyer's legal registration, which serves for 'AE', does
// not count.
constexpr PartyRule kIc02{
    "BR-IC-02",
    "K",
    kLineVat,
    kLineVat,
    Needs::intraCommunity,
    "Stavka isporuke unutar EU (kategorija 'K'), a " ACCBRIDGE_INTRA_COMMUNITY};
constexpr PartyRule kIc03{
    "BR-IC-03",
    "K",
    kAllowanceVat,
    kAllowanceVat,
    Needs::intraCommunity,
    "Popust na isporuku unutar EU (kategorija 'K'), a " ACCBRIDGE_INTRA_COMMUNITY};
constexpr PartyRule kIc04{
    "BR-IC-04",
    "K",
    kChargeVat,
    kChargeVat,
    Needs::intraCommunity,
    "Trošak isporuke unutar EU (kategorija 'K'), a " ACCBRIDGE_INTRA_COMMUNITY};
// A breakdown of another scheme satisfies this rule once the category is used. The use itself must
// be of the VAT scheme.
constexpr BreakdownRule kAfBreakdown{"BR-AF-01", "L", BreakdownForm::bothWrittenAnyScheme,
                                     "Kategorija IGIC ('L') navedena je na stavci, popustu ili "
                                     "trošku bez rekapitulacije te kategorije, ili obratno."};
constexpr PartyRule kAf02{
    "BR-AF-02",         "L",
    kLineVat,           kLineVat,
    Needs::sellerTaxId, "Stavka s porezom IGIC (kategorija 'L'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr PartyRule kAf03{
    "BR-AF-03",         "L",
    kAllowanceVat,      kAllowanceVat,
    Needs::sellerTaxId, "Popust s porezom IGIC (kategorija 'L'), a " ACCBRIDGE_SELLER_TAX_ID};
// `unless` compares the code as written: a charge with " L " does not bring the rule into play,
// while an allowance with " L " does so for BR-AF-03.
constexpr PartyRule kAf04{
    "BR-AF-04",         "L",
    kChargeVat,         {Where::charge, Match::written, true},
    Needs::sellerTaxId, "Trošak s porezom IGIC (kategorija 'L'), a " ACCBRIDGE_SELLER_TAX_ID};
// Stricter than the row for 'L': an 'M' breakdown outside the VAT scheme does not count for an 'M'
// line.
constexpr BreakdownRule kAgBreakdown{"BR-AG-01", "M", BreakdownForm::bothWritten,
                                     "Kategorija IPSI ('M') navedena je na stavci, popustu ili "
                                     "trošku bez rekapitulacije te kategorije, ili obratno."};
constexpr PartyRule kAg02{
    "BR-AG-02",         "M",
    kLineVat,           kLineVat,
    Needs::sellerTaxId, "Stavka s porezom IPSI (kategorija 'M'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr PartyRule kAg03{
    "BR-AG-03",         "M",
    kAllowanceVat,      kAllowanceVat,
    Needs::sellerTaxId, "Popust s porezom IPSI (kategorija 'M'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr PartyRule kAg04{
    "BR-AG-04",         "M",
    kChargeVat,         kChargeVat,
    Needs::sellerTaxId, "Trošak s porezom IPSI (kategorija 'M'), a " ACCBRIDGE_SELLER_TAX_ID};
// An 'O' breakdown counts as a use of 'O', so a second one breaks this rule even without lines of
// the category.
constexpr BreakdownRule kOBreakdown{"BR-O-01", "O", BreakdownForm::exactlyOne,
                                    "Za isporuku izvan sustava PDV-a (kategorija 'O') mora biti "
                                    "točno jedna rekapitulacija PDV-a te kategorije."};
// The needs are turned round here: one 'O' line and a VAT identifier of the seller, the
// representative or the buyer break the rule.
constexpr PartyRule kO02{
    "BR-O-02",       "O",
    kLineVat,        kLineVat,
    Needs::noVatIds, "Stavka izvan sustava PDV-a (kategorija 'O'), a " ACCBRIDGE_NO_VAT_IDS};
// Only allowances directly below the document element are looked at; an 'O' allowance inside a
// line does not bring this rule into play. BR-O-13 below counts both.
constexpr PartyRule kO03{"BR-O-03",
                         "O",
                         {Where::invoiceAllowance, Match::collapsed, true},
                         {Where::invoiceAllowance, Match::collapsed, true},
                         Needs::noVatIds,
                         "Popust izvan sustava PDV-a (kategorija 'O'), a " ACCBRIDGE_NO_VAT_IDS};
constexpr PartyRule kO04{"BR-O-04",
                         "O",
                         {Where::invoiceCharge, Match::collapsed, true},
                         {Where::invoiceCharge, Match::collapsed, true},
                         Needs::noVatIds,
                         "Trošak izvan sustava PDV-a (kategorija 'O'), a " ACCBRIDGE_NO_VAT_IDS};
// More than one 'S' breakdown is allowed, unlike the codes under exactlyOne. The tax scheme plays
// no part in this comparison.
constexpr BreakdownRule kSBreakdown{"BR-S-01", "S", BreakdownForm::both,
                                    "Standardna stopa ('S') navedena je na stavci, popustu ili "
                                    "trošku bez rekapitulacije te kategorije, ili obratno."};
// `unless` is wider than `used` here: a single 'S' line outside the VAT scheme gives unless = 1
// and used = 0, so the rule is broken even if the seller has all identifiers.
constexpr PartyRule kS02{
    "BR-S-02",
    "S",
    kLineVat,
    {Where::line, Match::collapsed, false},
    Needs::sellerTaxId,
    "Stavka sa standardnom stopom (kategorija 'S'), a " ACCBRIDGE_SELLER_TAX_ID};
// Both selections ask for the VAT scheme, so an 'S' allowance of another scheme is passed over,
// not rejected as such a line is.
constexpr PartyRule kS03{
    "BR-S-03",
    "S",
    kAllowanceVat,
    kAllowanceVat,
    Needs::sellerTaxId,
    "Popust sa standardnom stopom (kategorija 'S'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr PartyRule kS04{
    "BR-S-04",
    "S",
    kChargeVat,
    kChargeVat,
    Needs::sellerTaxId,
    "Trošak sa standardnom stopom (kategorija 'S'), a " ACCBRIDGE_SELLER_TAX_ID};
// Unlike 'S', a second 'Z' breakdown breaks the rule.
constexpr BreakdownRule kZBreakdown{"BR-Z-01", "Z", BreakdownForm::exactlyOne,
                                    "Za nultu stopu (kategorija 'Z') mora biti točno jedna "
                                    "rekapitulacija PDV-a te kategorije."};
constexpr PartyRule kZ02{
    "BR-Z-02",          "Z",
    kLineVat,           kLineVat,
    Needs::sellerTaxId, "Stavka s nultom stopom (kategorija 'Z'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr PartyRule kZ03{
    "BR-Z-03",          "Z",
    kAllowanceVat,      kAllowanceVat,
    Needs::sellerTaxId, "Popust s nultom stopom (kategorija 'Z'), a " ACCBRIDGE_SELLER_TAX_ID};
constexpr PartyRule kZ04{
    "BR-Z-04",          "Z",
    kChargeVat,         kChargeVat,
    Needs::sellerTaxId, "Trošak s nultom stopom (kategorija 'Z'), a " ACCBRIDGE_SELLER_TAX_ID};

// Each row makes its own instance of breakdownKept, so a plain function pointer is enough and the
// check needs no data handed to it.
template <const BreakdownRule& rule>
Rule breakdownRule() {
  return {rule.id, Level::error, Context::invoice, &breakdownKept<rule>, rule.description};
}

// The same binding for party rows; a row does nothing until it is named in
// addVatCategoryInvoiceRules().
template <const PartyRule& rule>
Rule partyRule() {
  return {rule.id, Level::error, Context::invoice, &partiesKept<rule>, rule.description};
}

#undef ACCBRIDGE_SELLER_TAX_ID
#undef ACCBRIDGE_SELLER_VAT_ID
#undef ACCBRIDGE_REVERSE_CHARGE
#undef ACCBRIDGE_INTRA_COMMUNITY
#undef ACCBRIDGE_NO_VAT_IDS

}  // namespace

// Expects the list to hold the invoice's own rules already, since the places are found relative to
// them. Nothing checks for rules added before, so a second call would enter them twice.
void addVatCategoryInvoiceRules(std::vector<Rule>& rules) {
  constexpr Level E = Level::error;
  // Reverse charge comes before the tax point date rule, the rest after the
  // invoice's own rules.
  const std::vector<Rule> reverseCharge = {breakdownRule<kAeBreakdown>(), partyRule<kAe02>(),
                                           partyRule<kAe03>(), partyRule<kAe04>()};
  // If the list has no BR-CO-03, this is the end, and the reverse charge rules are simply
  // appended.
  const auto at = std::find_if(rules.begin(), rules.end(), [](const Rule& rule) {
    return std::string_view(rule.id) == "BR-CO-03";
  });
  // Inserting may move the vector's storage and makes `at` invalid, so it is not used again below.
  rules.insert(at, reverseCharge.begin(), reverseCharge.end());
  const std::vector<Rule> rest = {
      breakdownRule<kEBreakdown>(),
      partyRule<kE02>(),
      partyRule<kE03>(),
      partyRule<kE04>(),
      breakdownRule<kGBreakdown>(),
      partyRule<kG02>(),
      partyRule<kG03>(),
      partyRule<kG04>(),
      breakdownRule<kIcBreakdown>(),
      partyRule<kIc02>(),
      partyRule<kIc03>(),
      partyRule<kIc04>(),
      {"BR-IC-11", E, Context::invoice, &intraCommunityDelivery,
       "Uz rekapitulaciju isporuke unutar EU (kategorija 'K') nema stvarnog datuma isporuke "
       "(BT-72) ni obračunskog razdoblja (BG-14)."},
      {"BR-IC-12", E, Context::invoice, &intraCommunityCountry,
       "Uz rekapitulaciju isporuke unutar EU (kategorija 'K') nema oznake države isporuke "
       "(BT-80)."},
      breakdownRule<kAfBreakdown>(),
      partyRule<kAf02>(),
      partyRule<kAf03>(),
      partyRule<kAf04>(),
      breakdownRule<kAgBreakdown>(),
      partyRule<kAg02>(),
      partyRule<kAg03>(),
      partyRule<kAg04>(),
      breakdownRule<kOBreakdown>(),
      partyRule<kO02>(),
      partyRule<kO03>(),
      partyRule<kO04>(),
      {"BR-O-11", E, Context::invoice, &notSubjectAlone<Where::breakdown>,
       "Uz rekapitulaciju izvan sustava PDV-a (kategorija 'O') ne smije biti drugih "
       "rekapitulacija PDV-a."},
      {"BR-O-12", E, Context::invoice, &notSubjectAlone<Where::line>,
       "Uz rekapitulaciju izvan sustava PDV-a (kategorija 'O') sve stavke moraju biti "
       "kategorije 'O'."},
      {"BR-O-13", E, Context::invoice, &notSubjectAlone<Where::allowance>,
       "Uz rekapitulaciju izvan sustava PDV-a (kategorija 'O') svi popusti moraju biti "
       "kategorije 'O'."},
      {"BR-O-14", E, Context::invoice, &notSubjectAlone<Where::charge>,
       "Uz rekapitulaciju izvan sustava PDV-a (kategorija 'O') svi troškovi moraju biti "
       "kategorije 'O'."},
      breakdownRule<kSBreakdown>(),
      partyRule<kS02>(),
      partyRule<kS03>(),
      partyRule<kS04>(),
      breakdownRule<kZBreakdown>(),
      partyRule<kZ02>(),
      partyRule<kZ03>(),
      partyRule<kZ04>(),
  };
  // end() is asked anew after the first insertion. The rows keep the order of `rest`, behind
  // whatever the list held.
  rules.insert(rules.end(), rest.begin(), rest.end());
}

}  // namespace accbridge::parser::checks
