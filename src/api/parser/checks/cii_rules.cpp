// The model rules as the cross-industry invoice's artefact states them.
//
// Most rules read the same terms in the same way in both syntaxes and are
// taken from the model catalogue as they are, only placed on this syntax's
// context (the cross-industry artefact checks some terms from another place:
// the seller's country from the invoice, not from the address). The rest the
// artefact states differently for this syntax, and they are written here,
// keyed by rule id, so that no rule carries a test of the syntax.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/model_rules.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

constexpr Name kTransaction = Name::rsm_SupplyChainTradeTransaction;
constexpr Name kAgreement = Name::ram_ApplicableHeaderTradeAgreement;
constexpr Name kSettlement = Name::ram_ApplicableHeaderTradeSettlement;

using Optional = std::optional<Decimal>;

// normalize-space(path) != '': the first element the path reaches.
bool filledAt(const Scope& scope, const xml::Element& from, const Path& path) {
  const auto element = scope.names.first(from, path);
  return element && !blank(element->text());
}

bool existsAt(const Scope& scope, const xml::Element& from, const Path& path) {
  return scope.names.first(from, path).has_value();
}

// Whether any element the path reaches has the attribute, not blank.
bool anyAttributeFilled(const Scope& scope, const xml::Element& from, const Path& path,
                        std::string_view attribute) {
  bool found = false;
  scope.names.each(from, path, [&](const xml::Element& element) {
    if (!blank(element.attribute(attribute))) found = true;
  });
  return found;
}

// [upper-case(ram:TypeCode) = 'VAT']: the code as written, only upper-cased.
bool ofVatType(const Scope& scope, const xml::Element& tax) {
  bool vat = false;
  scope.names.each(tax, Path{Name::ram_TypeCode}, [&](const xml::Element& code) {
    std::string text(code.text().value_or(std::string_view()));
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (text == "VAT") vat = true;
  });
  return vat;
}

// Whether any element of that name is anywhere in the document (//name).
bool anywhere(const Scope& scope, Name name) {
  for (const xml::Element element : scope.document.root().descendants()) {
    if (scope.names.is(element, name)) return true;
  }
  return false;
}

// The first element of the term below the context as a decimal:
// xs:decimal(term[1]).
Optional firstDecimal(const Scope& scope, Name name, const char* label) {
  const auto element = scope.names.child(scope.node, name);
  if (!element) return std::nullopt;
  return castDecimal(*element, label);
}

std::string shown(const Optional& value) { return value ? value->toString() : "(nema)"; }

// The text as an untyped value cast to a double, as a sum over untyped
// values reads it.
double castDouble(const xml::Element& element, std::string_view label) {
  const std::string_view raw = element.text().value_or(std::string_view());
  std::string text(raw);
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (text == "INF" || text == "+INF") return HUGE_VAL;
  if (text == "-INF") return -HUGE_VAL;
  if (text == "NaN") return std::nan("");
  // The lexical form of a double: a sign, digits with at most one point and
  // at least one digit, an exponent.
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  bool valid = digits > 0;
  if (valid && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      ++at;
      ++exponent;
    }
    valid = exponent > 0;
  }
  if (!valid || at != text.size()) throw NotANumber(label, raw);
  return std::strtod(text.c_str(), nullptr);
}

// xs:decimal of a double: its exact binary value, written out in full; INF
// and NaN have none.
Decimal decimalOfDouble(double value, std::string_view label) {
  if (!std::isfinite(value)) throw NotANumber(label, value != value ? "NaN" : "INF");
  char text[512];
  std::snprintf(text, sizeof text, "%.60f", value);
  const std::optional<Decimal> decimal = Decimal::parse(text);
  if (!decimal) throw NotANumber(label, text);
  return *decimal;
}

// The element whose child `element` is: of the elements whose subtree holds
// it, the last in document order.
std::optional<xml::Element> parentOf(const Scope& scope,
                                     const std::optional<xml::Element>& element) {
  if (!element) return std::nullopt;
  std::optional<xml::Element> parent;
  const std::uint32_t count = element->index();
  for (std::uint32_t i = 0; i < count; ++i) {
    const xml::Element candidate(scope.document, i);
    if (candidate.subtreeEnd() > count) parent = candidate;
  }
  return parent;
}

// The invoice's lines' net amounts summed as the artefact sums them here:
// untyped values, so as doubles, the sum then cast to a decimal and rounded
// to cents.
bool lineTotal(const Scope& scope, std::string& why) {
  const Optional total = firstDecimal(scope, Name::ram_LineTotalAmount, "BT-106");
  double sum = 0;
  // ../../ram:IncludedSupplyChainTradeLineItem: the lines beside the
  // settlement that holds the totals.
  if (const auto grandparent = parentOf(scope, scope.parent)) {
    scope.names.each(
        *grandparent,
        Path{Name::ram_IncludedSupplyChainTradeLineItem, Name::ram_SpecifiedLineTradeSettlement,
             Name::ram_SpecifiedTradeSettlementLineMonetarySummation, Name::ram_LineTotalAmount},
        [&](const xml::Element& net) { sum += castDouble(net, "BT-131"); });
  }
  const Decimal expected = decimalOfDouble(sum, "BT-131").roundedToCents();
  if (total && *total == expected) return true;
  why = "BT-106 je " + shown(total) + ", a treba biti " + expected.toString();
  return false;
}

// BT-109 = BT-106 - BT-107 + BT-108, rounded to cents, each term's first
// element, the absent ones left out.
bool taxExclusiveTotal(const Scope& scope, std::string& why) {
  const Optional exclusive = firstDecimal(scope, Name::ram_TaxBasisTotalAmount, "BT-109");
  const Optional lines = firstDecimal(scope, Name::ram_LineTotalAmount, "BT-106");
  const Optional allowances = firstDecimal(scope, Name::ram_AllowanceTotalAmount, "BT-107");
  const Optional charges = firstDecimal(scope, Name::ram_ChargeTotalAmount, "BT-108");
  if (!exclusive || !lines) {
    why = "BT-109 je " + shown(exclusive) + ", BT-106 je " + shown(lines);
    return false;
  }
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
  if (!due || !grand) {
    why = "BT-115 je " + shown(due) + ", BT-112 je " + shown(grand);
    return false;
  }
  Decimal expected = *grand;
  if (prepaid) expected = expected - *prepaid;
  if (rounding) expected = expected + *rounding;
  if (*due == expected) return true;
  why = "BT-115 je " + due->toString() + ", a treba biti " + expected.toString();
  return false;
}

bool issueDate(const Scope& scope, std::string&) {
  bool filled = false;
  scope.names.each(
      scope.node,
      Path{Name::rsm_ExchangedDocument, Name::ram_IssueDateTime, Name::udt_DateTimeString},
      [&](const xml::Element& date) {
        if (!filled && date.attribute("format") == std::string_view("102")) {
          filled = !blank(date.text());
        }
      });
  return filled;
}

template <Name party>
bool partyCountry(const Scope& scope, std::string&) {
  return filledAt(
      scope, scope.node,
      Path{kTransaction, kAgreement, party, Name::ram_PostalTradeAddress, Name::ram_CountryID});
}

// The party's first electronic address has a scheme, when it has one.
template <Name party>
bool electronicAddressScheme(const Scope& scope, std::string&) {
  bool any = false;
  bool scheme = false;
  scope.names.each(
      scope.node, Path{kTransaction, kAgreement, party}, [&](const xml::Element& trader) {
        const auto address = scope.names.child(trader, Name::ram_URIUniversalCommunication);
        if (!address) return;
        any = true;
        if (anyAttributeFilled(scope, *address, Path{Name::ram_URIID}, "schemeID")) {
          scheme = true;
        }
      });
  return scheme || !any;
}

bool hasLines(const Scope& scope, std::string&) { return !scope.lines.empty(); }

bool itemGlobalIdScheme(const Scope& scope, std::string&) {
  const Path ids{Name::ram_SpecifiedTradeProduct, Name::ram_GlobalID};
  return !existsAt(scope, scope.node, ids) ||
         anyAttributeFilled(scope, scope.node, ids, "schemeID");
}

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
  const Path breakdown{kSettlement, Name::ram_ApplicableTradeTax};
  const auto usual = scope.names.child(scope.invoice, kTransaction);
  if (usual && existsAt(scope, *usual, breakdown)) return true;
  for (const xml::Element element : scope.document.root().descendants()) {
    if (scope.names.is(element, kTransaction) && existsAt(scope, element, breakdown)) return true;
  }
  return false;
}

bool breakdownCategoryCode(const Scope& scope, std::string&) {
  return ofVatType(scope, scope.node) && scope.names.child(scope.node, Name::ram_CategoryCode);
}

// A rate, or the category 'O' as written.
bool breakdownRate(const Scope& scope, std::string&) {
  if (!ofVatType(scope, scope.node)) return false;
  if (scope.names.child(scope.node, Name::ram_RateApplicablePercent)) return true;
  bool notSubject = false;
  scope.names.each(scope.node, Path{Name::ram_CategoryCode}, [&](const xml::Element& code) {
    if (code.text().value_or(std::string_view()) == "O") notSubject = true;
  });
  return notSubject;
}

// The tax point date and the due date code exclude each other, anywhere in
// the document (checked on each VAT breakdown).
bool taxPointDateOrCode(const Scope& scope, std::string&) {
  return !(anywhere(scope, Name::ram_TaxPointDate) && anywhere(scope, Name::ram_DueDateTypeCode));
}

bool representativeCountry(const Scope& scope, std::string&) {
  return filledAt(scope, scope.node, Path{Name::ram_PostalTradeAddress, Name::ram_CountryID});
}

// normalize-space(ram:SpecifiedTaxRegistration/ram:ID[@schemeID='VA']) != ''
bool representativeVatId(const Scope& scope, std::string&) {
  std::optional<xml::Element> first;
  scope.names.each(scope.node, Path{Name::ram_SpecifiedTaxRegistration, Name::ram_ID},
                   [&](const xml::Element& id) {
                     if (!first && id.attribute("schemeID") == std::string_view("VA")) first = id;
                   });
  return first && !blank(first->text());
}

bool accountNumberFilled(const Scope& scope, std::string&) {
  return filledAt(scope, scope.node, Path{Name::ram_IBANID}) ||
         filledAt(scope, scope.node, Path{Name::ram_ProprietaryID});
}

bool accountNumberGiven(const Scope& scope, std::string&) {
  return existsAt(scope, scope.node, Path{Name::ram_IBANID}) ||
         existsAt(scope, scope.node, Path{Name::ram_ProprietaryID});
}

bool shortCardNumber(const Scope& scope, std::string& why) {
  const auto id = scope.names.child(scope.node, Name::ram_ID);
  const std::string value = id ? collapsed(id->text().value_or(std::string_view())) : "";
  std::size_t characters = 0;
  for (const char c : value) {
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++characters;
  }
  if (characters <= 10) return true;
  why = "Znakova: " + std::to_string(characters);
  return false;
}

bool precedingInvoiceNumber(const Scope& scope, std::string&) {
  return filledAt(scope, scope.node, Path{Name::ram_IssuerAssignedID});
}

bool deliverToCountry(const Scope& scope, std::string&) {
  const Path address{Name::ram_ShipToTradeParty, Name::ram_PostalTradeAddress};
  return !existsAt(scope, scope.node, address) ||
         filledAt(
             scope, scope.node,
             Path{Name::ram_ShipToTradeParty, Name::ram_PostalTradeAddress, Name::ram_CountryID});
}

bool classificationScheme(const Scope& scope, std::string&) {
  const Path codes{Name::ram_ClassCode};
  return !existsAt(scope, scope.node, codes) ||
         anyAttributeFilled(scope, scope.node, codes, "listID");
}

// A rule as the model catalogue has it, placed on this syntax's context, with
// this syntax's test and level where the artefact states them differently.
struct Placement {
  const char* id;
  Context context;
  Check check = nullptr;  // the model's own when none
  std::optional<Level> level = std::nullopt;
};

// In the artefact's order of rules within each context.
const Placement kRules[] = {
    {"BR-65", Context::itemClassification, &classificationScheme},
    {"BR-52", Context::additionalDocument},
    // Fatal here, where the invoice in the other syntax only warns.
    {"BR-51", Context::cardNumber, &shortCardNumber, Level::error},
    {"BR-50", Context::payeeAccount, &accountNumberFilled},
    {"BR-61", Context::payeeAccount, &accountNumberGiven},
    {"BR-57", Context::deliverToAddress, &deliverToCountry},
    {"BR-12", Context::documentTotals},
    {"BR-13", Context::documentTotals},
    {"BR-14", Context::documentTotals},
    {"BR-15", Context::documentTotals},
    {"BR-CO-10", Context::documentTotals, &lineTotal},
    {"BR-CO-13", Context::documentTotals, &taxExclusiveTotal},
    {"BR-CO-16", Context::documentTotals, &amountDue},
    {"BR-DEC-09", Context::documentTotals},
    {"BR-DEC-10", Context::documentTotals},
    {"BR-DEC-11", Context::documentTotals},
    {"BR-DEC-12", Context::documentTotals},
    {"BR-DEC-14", Context::documentTotals},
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
    {"BR-54", Context::itemAttribute},
    {"BR-49", Context::paymentMeans},
    {"BR-55", Context::precedingInvoice, &precedingInvoiceNumber},
    {"BR-18", Context::taxRepresentative},
    {"BR-19", Context::taxRepresentative},
    {"BR-20", Context::taxRepresentative, &representativeCountry},
    {"BR-56", Context::taxRepresentative, &representativeVatId},
    {"BR-45", Context::vatBreakdown},
    {"BR-46", Context::vatBreakdown},
    {"BR-47", Context::vatBreakdown, &breakdownCategoryCode},
    {"BR-48", Context::vatBreakdown, &breakdownRate},
    {"BR-CO-03", Context::vatBreakdown, &taxPointDateOrCode},
    {"BR-DEC-19", Context::vatBreakdown},
    {"BR-DEC-20", Context::vatBreakdown},
};

}  // namespace

const std::vector<Rule>& ciiModelRules() {
  static const std::vector<Rule> rules = [] {
    std::vector<Rule> list;
    for (const Placement& placement : kRules) {
      for (const Rule& model : modelRules()) {
        if (std::string_view(model.id) != placement.id) continue;
        Rule rule = model;
        rule.context = placement.context;
        if (placement.check) rule.check = placement.check;
        if (placement.level) rule.level = *placement.level;
        list.push_back(rule);
        break;
      }
    }
    return list;
  }();
  return rules;
}

}  // namespace accbridge::parser::checks
