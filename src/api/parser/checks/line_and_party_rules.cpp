#include "api/parser/checks/line_and_party_rules.h"

#include <string>
#include <string_view>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/date_value.h"
#include "api/parser/checks/term_values.h"
#include "api/parser/checks/vat_categories.h"

namespace accbridge::parser::checks {

const char* const kUblVatPrefixes =
    " 1A AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO "
    "BQ BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM "
    "DO DZ EC EE EG EH EL ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS "
    "GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP "
    "KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS "
    "MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS "
    "PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC "
    "TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS XI "
    "YE YT ZA ZM ZW ";

// The cross-industry artefact's list differs: it has AN, lacks SS, and
// lists BL before BJ.
const char* const kCiiVatPrefixes =
    " 1A AD AE AF AG AI AL AM AN AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BL BJ BM BN "
    "BO BQ BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK "
    "DM DO DZ EC EE EG EH EL ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR "
    "GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN "
    "KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR "
    "MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR "
    "PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR ST SV SX SY SZ TC "
    "TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS XI "
    "YE YT ZA ZM ZW ";

namespace {

const Terms& termsOf(const Scope& scope) { return scope.binding.terms(); }

bool allowanceChargeAmount(const Scope& scope, std::string&) {
  return termExists(scope, scope.node, termsOf(scope).allowanceChargeAmount);
}

bool allowanceChargeReason(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  return termExists(scope, scope.node, terms.allowanceChargeReason) ||
         termExists(scope, scope.node, terms.allowanceChargeReasonCode);
}

template <Term Terms::*term>
bool twoDecimals(const Scope& scope, std::string& why) {
  const std::size_t decimals = decimalsAfterPoint(scope, scope.node, termsOf(scope).*term);
  if (decimals <= 2) return true;
  why = "Decimala: " + std::to_string(decimals);
  return false;
}

// The artefact states these as always kept: the model cannot check that a
// reason and its code mean the same.
bool alwaysKept(const Scope&, std::string&) { return true; }

// xs:date(name): the first such child cast to a date; a text that is no date
// breaks the rule that needed it, naming the text.
DateValue dateOf(const Scope& scope, Name name, const char* label) {
  const auto element = scope.names.child(scope.node, name);
  const std::string_view text = element->text().value_or(std::string_view());
  const auto date = parseDate(text);
  if (!date) throw NotANumber(label, text);
  return *date;
}

// The end of a period is not before its start, when both are given.
bool periodInOrder(const Scope& scope, std::string& why) {
  if (!scope.names.child(scope.node, Name::cbc_StartDate) ||
      !scope.names.child(scope.node, Name::cbc_EndDate)) {
    return true;
  }
  const DateValue start = dateOf(scope, Name::cbc_StartDate, "Datum početka razdoblja");
  const DateValue end = dateOf(scope, Name::cbc_EndDate, "Datum kraja razdoblja");
  if (compareDates(end, start) >= 0) return true;
  const auto text = [&](Name name) {
    return std::string(scope.names.child(scope.node, name)->text().value_or(std::string_view()));
  };
  why = "Početak je " + text(Name::cbc_StartDate) + ", kraj " + text(Name::cbc_EndDate);
  return false;
}

// An invoice's period gives a start, an end, or the code of the date its
// VAT falls due.
bool invoicePeriodFilled(const Scope& scope, std::string&) {
  return scope.names.child(scope.node, Name::cbc_StartDate) ||
         scope.names.child(scope.node, Name::cbc_EndDate) ||
         scope.names.child(scope.node, Name::cbc_DescriptionCode);
}

bool linePeriodFilled(const Scope& scope, std::string&) {
  return scope.names.child(scope.node, Name::cbc_StartDate) ||
         scope.names.child(scope.node, Name::cbc_EndDate);
}

// cac:TaxScheme/normalize-space(upper-case(cbc:ID)) = 'VAT'
bool ofVatScheme(const Scope& scope, const xml::Element& element) {
  bool vat = false;
  scope.names.each(element, Path{Name::cac_TaxScheme, Name::cbc_ID}, [&](const xml::Element& id) {
    if (collapsedUpperIs(id.text().value_or(std::string_view()), "VAT")) vat = true;
  });
  return vat;
}

// The seller is identified: by a VAT identifier, an identifier of another
// scheme than SEPA, or a legal registration.
bool sellerIdentified(const Scope& scope, std::string&) {
  bool found = false;
  scope.names.each(
      scope.node, Path{Name::cac_Party, Name::cac_PartyTaxScheme}, [&](const xml::Element& scheme) {
        if (ofVatScheme(scope, scheme) && scope.names.child(scheme, Name::cbc_CompanyID)) {
          found = true;
        }
      });
  scope.names.each(scope.node, Path{Name::cac_Party, Name::cac_PartyIdentification, Name::cbc_ID},
                   [&](const xml::Element& id) {
                     if (id.attribute("schemeID") != std::string_view("SEPA")) found = true;
                   });
  return found || scope.names.first(scope.node, Path{Name::cac_Party, Name::cac_PartyLegalEntity,
                                                     Name::cbc_CompanyID});
}

// The first `count` characters of a UTF-8 text (substring(x, 1, count)).
std::string_view leadingCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  std::size_t seen = 0;
  while (at < text.size()) {
    const bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts && seen++ == count) break;
    ++at;
  }
  return text.substr(0, at);
}

// The identifier's first two characters are found in the list of country
// prefixes (as a piece of the list's text: one character, or none, is too).
bool vatIdPrefix(const Scope& scope, std::string& why) {
  const auto id = scope.names.child(scope.node, Name::cbc_CompanyID);
  const std::string_view text = id ? id->text().value_or(std::string_view()) : std::string_view();
  const std::string_view prefix = leadingCharacters(text, 2);
  if (std::string_view(kUblVatPrefixes).find(prefix) != std::string_view::npos) return true;
  why = "Početak: '" + std::string(prefix) + "'";
  return false;
}

// Split payment is for domestic Italian invoices only: a category 'B' (of
// any tax category, its code as written) with no country code but 'IT'.
bool splitPaymentDomestic(const Scope& scope, std::string&) {
  const VatCategories& categories = vatCategoriesOf(scope);
  for (const CategoryUse& use : categories.uses) {
    if (use.writtenB) return !categories.countryOtherThanItaly;
  }
  return true;
}

// Split payment and the standard rate exclude each other, among the
// breakdowns, the invoice's own allowances and charges and the lines.
bool splitPaymentWithoutStandard(const Scope& scope, std::string&) {
  bool split = false;
  bool standard = false;
  for (const CategoryUse& use : vatCategoriesOf(scope).uses) {
    if (!use.line && !use.breakdown && !(use.allowanceCharge && use.onInvoice)) continue;
    split = split || use.writtenB;
    standard = standard || use.writtenS;
  }
  return !split || !standard;
}

constexpr Level E = Level::error;

}  // namespace

void appendLineAndPartyRules(std::vector<Rule>& rules) {
  const std::vector<Rule> more = {
      {"BR-B-01", E, Context::invoice, &splitPaymentDomestic,
       "Podijeljeno plaćanje (kategorija PDV-a 'B') dopušteno je samo na domaćem talijanskom "
       "računu."},
      {"BR-B-02", E, Context::invoice, &splitPaymentWithoutStandard,
       "Račun s podijeljenim plaćanjem (kategorija PDV-a 'B') ne smije imati i standardnu stopu "
       "(kategorija 'S')."},
      {"BR-41", E, Context::lineAllowance, &allowanceChargeAmount,
       "Popust na stavci nema iznos (BT-136)."},
      {"BR-42", E, Context::lineAllowance, &allowanceChargeReason,
       "Popust na stavci nema razlog (BT-139) ni šifru razloga (BT-140)."},
      {"BR-CO-07", E, Context::lineAllowance, &alwaysKept, ""},
      {"BR-CO-23", E, Context::lineAllowance, &allowanceChargeReason,
       "Popust na stavci nema razlog (BT-139) ni šifru razloga (BT-140)."},
      {"BR-DEC-24", E, Context::lineAllowance, &twoDecimals<&Terms::allowanceChargeAmount>,
       "Iznos popusta na stavci (BT-136) ima više od dvije decimale."},
      {"BR-DEC-25", E, Context::lineAllowance, &twoDecimals<&Terms::allowanceChargeBase>,
       "Osnovica popusta na stavci (BT-137) ima više od dvije decimale."},
      {"BR-43", E, Context::lineCharge, &allowanceChargeAmount,
       "Trošak na stavci nema iznos (BT-141)."},
      {"BR-44", E, Context::lineCharge, &allowanceChargeReason,
       "Trošak na stavci nema razlog (BT-144) ni šifru razloga (BT-145)."},
      {"BR-CO-08", E, Context::lineCharge, &alwaysKept, ""},
      {"BR-CO-24", E, Context::lineCharge, &allowanceChargeReason,
       "Trošak na stavci nema razlog (BT-144) ni šifru razloga (BT-145)."},
      {"BR-DEC-27", E, Context::lineCharge, &twoDecimals<&Terms::allowanceChargeAmount>,
       "Iznos troška na stavci (BT-141) ima više od dvije decimale."},
      {"BR-DEC-28", E, Context::lineCharge, &twoDecimals<&Terms::allowanceChargeBase>,
       "Osnovica troška na stavci (BT-142) ima više od dvije decimale."},
      {"BR-30", E, Context::linePeriod, &periodInOrder,
       "Kraj razdoblja stavke (BT-135) je prije njegova početka (BT-134)."},
      {"BR-CO-20", E, Context::linePeriod, &linePeriodFilled,
       "Razdoblje stavke nema ni početak (BT-134) ni kraj (BT-135)."},
      {"BR-29", E, Context::invoicePeriod, &periodInOrder,
       "Kraj obračunskog razdoblja (BT-74) je prije njegova početka (BT-73)."},
      {"BR-CO-19", E, Context::invoicePeriod, &invoicePeriodFilled,
       "Obračunsko razdoblje nema ni početak (BT-73) ni kraj (BT-74)."},
      {"BR-CO-26", E, Context::seller, &sellerIdentified,
       "Prodavatelj nema ni oznaku (BT-29), ni oznaku pravne osobe (BT-30), ni PDV "
       "identifikator (BT-31)."},
      {"BR-CO-09", E, Context::vatIdentifier, &vatIdPrefix,
       "PDV identifikator ne počinje oznakom države."},
  };
  rules.insert(rules.end(), more.begin(), more.end());
}

}  // namespace accbridge::parser::checks
