#include "api/parser/checks/code_list_rules.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/parser/checks/code_lists.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

// What a rule's context is tested on: the element, the elements above it,
// and its parent's name (looked up once for all the rules of a name).
struct Around {
  const DocumentNames& names;
  const xml::Element& element;
  const Ancestors& ancestors;
  std::optional<Name> parent;
};

// The conditions of a rule's context beyond its parent's name and its
// attribute.
using Matches = bool (*)(const Around& around);

// The attribute a rule reads, looked for by name once per element whatever
// the number of rules that need it.
enum class Attribute : std::uint8_t { none, currencyID, schemeID, listID, unitCode, mimeCode };
constexpr std::size_t kAttributeCount = 6;
constexpr std::string_view kAttributeNames[kAttributeCount] = {"",       "currencyID", "schemeID",
                                                               "listID", "unitCode",   "mimeCode"};

// A rule's context asks for nothing of the element's parent.
constexpr Name kAnyParent = Name::count;

// How the value is tested.
enum class Test : std::uint8_t {
  code,            // one of the list's codes
  upperCasedCode,  // upper-cased, one of the list's codes
  // One of the list's codes, or the SEPA creditor scheme (for the seller's
  // and the payee's identifiers).
  codeOrSepa,
  mimeType,  // exactly one of the attachment types allowed
};

struct CodeRule {
  const char* id;
  NameList names;  // the names of the elements it looks at
  Name parent;     // the name their parent must have, or kAnyParent
  Name orParent;   // another name it may have instead, or kAnyParent
  // The value's attribute; none for the element's text.
  Attribute attribute;
  bool attributeRequired;  // whether the context is only an element with it
  Matches matches;         // what else their context needs; null for nothing
  Test test;
  CodeList list;
  const char* term;      // what the value is, in the project's words
  const char* listName;  // the list, as the user knows it
};

bool grandparentIs(const DocumentNames& names, const Ancestors& ancestors, Name name) {
  return ancestors.size() >= 2 && names.is(ancestors[ancestors.size() - 2], name);
}

bool anyAncestorIs(const DocumentNames& names, const Ancestors& ancestors, Name name) {
  for (const xml::Element& ancestor : ancestors) {
    if (names.is(ancestor, name)) return true;
  }
  return false;
}

// [child = 'value']: any child of that name whose text is the value as
// written.
bool childEquals(const DocumentNames& names, const xml::Element& parent, Name name,
                 std::string_view value) {
  for (const xml::Element child : parent.children()) {
    if (names.is(child, name) && child.text().value_or(std::string_view()) == value) return true;
  }
  return false;
}

// [indicator = true()] or [indicator = false()] below an allowance or
// charge: any indicator read as that boolean. An indicator that is no
// boolean matches neither, as the rule's context then matches nothing.
template <typename Indicators>
bool anyIndicatorIs(Indicators&& indicators, bool value) {
  bool found = false;
  indicators([&](const xml::Element& indicator) {
    if (booleanOf(indicator.text().value_or(std::string_view())) == value) found = true;
  });
  return found;
}

bool ublChargeIs(const DocumentNames& names, const xml::Element& item, bool value) {
  return anyIndicatorIs(
      [&](auto&& visit) { names.each(item, Path{Name::cbc_ChargeIndicator}, visit); }, value);
}

bool ciiChargeIs(const DocumentNames& names, const xml::Element& item, bool value) {
  return anyIndicatorIs(
      [&](auto&& visit) {
        names.each(item, Path{Name::ram_ChargeIndicator, Name::udt_Indicator}, visit);
      },
      value);
}

constexpr const char* kMimeTypes[] = {
    "application/pdf",
    "image/png",
    "image/jpeg",
    "text/csv",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.oasis.opendocument.spreadsheet",
};

bool kept(const CodeRule& rule, std::optional<std::string_view> value) {
  const std::string_view text = value.value_or(std::string_view());
  switch (rule.test) {
    case Test::code:
      return listsCode(rule.list, text);
    case Test::upperCasedCode:
      return listsCodeUpperCased(rule.list, text);
    case Test::codeOrSepa:
      return listsCode(rule.list, text) || listsCode(CodeList::sepa, text);
    case Test::mimeType:
      // Compared as written: no trimming.
      if (!value) return false;
      for (const char* type : kMimeTypes) {
        if (text == type) return true;
      }
      return false;
  }
  return false;
}

// The rules of a syntax, in the artefact's order of contexts: an element is
// looked at by the first rule it matches. The rules are found by the
// element's name, so an element costs the conditions of the few rules of its
// name.
class CodeListPattern final : public Pattern {
 public:
  template <std::size_t N>
  explicit CodeListPattern(const CodeRule (&rules)[N]) : rules_(rules) {
    static_assert(N <= 256, "a group is one byte");
    for (std::size_t i = 0; i < N; ++i) {
      for (const Name name : rules[i].names) {
        ByName& byName = byName_[static_cast<std::size_t>(name)];
        if (byName.groups.empty()) starts_.names.push_back(name);
        byName.groups.push_back(static_cast<Group>(i));
        if (rules[i].parent == kAnyParent) {
          byName.anyParent = true;
        } else {
          byName.parents.set(static_cast<std::size_t>(rules[i].parent));
          if (rules[i].orParent != kAnyParent) {
            byName.parents.set(static_cast<std::size_t>(rules[i].orParent));
          }
        }
      }
    }
  }

  RuleSet ruleSet() const override { return RuleSet::en16931; }

  const Starts& starts() const override { return starts_; }

  // A coded value of its list keeps the one rule of its group: only an
  // element whose value is not is made a place to run the rule on, so that
  // the many sound codes of a document (a currency on every amount) cost no
  // more than their look-up.
  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    const std::optional<Group> group = ruleOf(names, element, ancestors);
    if (group && kept(rules_[*group], valueOf(rules_[*group], element))) return std::nullopt;
    return group;
  }

  void run(Group group, const Site& site, std::vector<Broken>& broken) const override {
    const CodeRule& rule = rules_[group];
    const std::optional<std::string_view> value = valueOf(rule, site.node);
    if (kept(rule, value)) return;
    std::string description = rule.term;
    if (!value) {
      description += " nedostaje, a mora biti iz popisa ";
    } else {
      description += " '";
      description += *value;
      description += "' nije u popisu ";
    }
    description += rule.listName;
    description += '.';
    broken.push_back({rule.id, Level::error, group, std::move(description)});
  }

 private:
  static std::optional<std::string_view> valueOf(const CodeRule& rule,
                                                 const xml::Element& element) {
    return rule.attribute == Attribute::none ? element.text()
                                             : element.attribute(nameOf(rule.attribute));
  }

  // The first rule whose context the element is.
  std::optional<Group> ruleOf(const DocumentNames& names, const xml::Element& element,
                              const Ancestors& ancestors) const {
    const std::optional<Name> name = names.nameOf(element);
    if (!name) return std::nullopt;
    const ByName& byName = byName_[static_cast<std::size_t>(*name)];
    const std::vector<Group>& groups = byName.groups;
    if (groups.empty()) return std::nullopt;
    const CodeRule& firstRule = rules_[groups.front()];
    // Most names have one rule that asks for nothing more.
    if (groups.size() == 1 && firstRule.parent == kAnyParent && !firstRule.attributeRequired &&
        !firstRule.matches) {
      return groups.front();
    }
    const Around around{names, element, ancestors,
                        ancestors.empty() ? std::nullopt : names.nameOf(ancestors.back())};
    // An identifier is looked at by most rules, each below its own parent:
    // one below none of them is passed over at once.
    if (!byName.anyParent &&
        (!around.parent || !byName.parents.test(static_cast<std::size_t>(*around.parent)))) {
      return std::nullopt;
    }
    // The attributes looked for, and those found, as bits.
    unsigned looked = 0;
    unsigned present = 0;
    for (const Group group : groups) {
      const CodeRule& rule = rules_[group];
      if (rule.parent != kAnyParent && around.parent != rule.parent &&
          (rule.orParent == kAnyParent || around.parent != rule.orParent)) {
        continue;
      }
      if (rule.attributeRequired) {
        const unsigned bit = 1U << static_cast<unsigned>(rule.attribute);
        if ((looked & bit) == 0) {
          looked |= bit;
          if (element.attribute(nameOf(rule.attribute))) present |= bit;
        }
        if ((present & bit) == 0) continue;
      }
      if (!rule.matches || rule.matches(around)) return group;
    }
    return std::nullopt;
  }

  static std::string_view nameOf(Attribute attribute) {
    return kAttributeNames[static_cast<std::size_t>(attribute)];
  }

  const CodeRule* rules_;
  // By name, the rules of that name, in order, and the parents they ask
  // for: any parent when some rule asks for none.
  struct ByName {
    std::vector<Group> groups;
    std::bitset<static_cast<std::size_t>(Name::count)> parents;
    bool anyParent = false;
  };
  std::array<ByName, static_cast<std::size_t>(Name::count)> byName_;
  Starts starts_;
};

constexpr const char* kIso6523 = "ISO 6523 ICD";
constexpr const char* kIso4217 = "ISO 4217";
constexpr const char* kIso3166 = "ISO 3166-1";

#define ACCBRIDGE_MATCH(body)                  \
  [](const Around& around) -> bool {           \
    const DocumentNames& names = around.names; \
    const Ancestors& a = around.ancestors;     \
    (void)names, (void)a;                      \
    return body;                               \
  }

const CodeRule kUblRules[] = {
    {"BR-CL-01", NameList{Name::cbc_InvoiceTypeCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::invoiceTypes, "Vrsta računa (BT-3)",
     "UNTDID 1001 za račune"},
    {"BR-CL-01", NameList{Name::cbc_CreditNoteTypeCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::creditNoteTypes, "Vrsta odobrenja (BT-3)",
     "UNTDID 1001 za odobrenja"},
    {"BR-CL-03",
     NameList{Name::cbc_Amount, Name::cbc_BaseAmount, Name::cbc_PriceAmount, Name::cbc_TaxAmount,
              Name::cbc_TaxableAmount, Name::cbc_LineExtensionAmount, Name::cbc_TaxExclusiveAmount,
              Name::cbc_TaxInclusiveAmount, Name::cbc_AllowanceTotalAmount,
              Name::cbc_ChargeTotalAmount, Name::cbc_PrepaidAmount, Name::cbc_PayableRoundingAmount,
              Name::cbc_PayableAmount},
     kAnyParent, kAnyParent, Attribute::currencyID, false, nullptr, Test::code,
     CodeList::currencies, "Valuta iznosa (currencyID)", kIso4217},
    {"BR-CL-04", NameList{Name::cbc_DocumentCurrencyCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::currencies, "Valuta računa (BT-5)", kIso4217},
    {"BR-CL-05", NameList{Name::cbc_TaxCurrencyCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::currencies, "Valuta obračuna PDV-a (BT-6)", kIso4217},
    {"BR-CL-06", NameList{Name::cbc_DescriptionCode}, Name::cac_InvoicePeriod, kAnyParent,
     Attribute::none, false, nullptr, Test::code, CodeList::periodDescriptions,
     "Oznaka datuma obveze PDV-a (BT-8)", "UNTDID 2005 (podskup)"},
    {"BR-CL-07", NameList{Name::cbc_ID}, Name::cac_AdditionalDocumentReference,
     Name::cac_DocumentReference, Attribute::schemeID, true,
     ACCBRIDGE_MATCH(childEquals(names, a.back(), Name::cbc_DocumentTypeCode, "130")), Test::code,
     CodeList::referenceQualifiers, "Shema identifikatora objekta (BT-18-1)", "UNTDID 1153"},
    // The SEPA creditor scheme is allowed for the seller's and the payee's
    // identifiers only; both rows are one rule.
    {"BR-CL-10", NameList{Name::cbc_ID}, Name::cac_PartyIdentification, kAnyParent,
     Attribute::schemeID, true,
     ACCBRIDGE_MATCH(anyAncestorIs(names, a, Name::cac_AccountingSupplierParty) ||
                     anyAncestorIs(names, a, Name::cac_PayeeParty)),
     Test::codeOrSepa, CodeList::identifierSchemes, "Shema identifikatora stranke (schemeID)",
     kIso6523},
    {"BR-CL-10", NameList{Name::cbc_ID}, Name::cac_PartyIdentification, kAnyParent,
     Attribute::schemeID, true, nullptr, Test::code, CodeList::identifierSchemes,
     "Shema identifikatora stranke (schemeID)", kIso6523},
    {"BR-CL-11", NameList{Name::cbc_CompanyID}, Name::cac_PartyLegalEntity, kAnyParent,
     Attribute::schemeID, true, nullptr, Test::code, CodeList::identifierSchemes,
     "Shema registracijskog broja (schemeID)", kIso6523},
    {"BR-CL-13", NameList{Name::cbc_ItemClassificationCode}, Name::cac_CommodityClassification,
     kAnyParent, Attribute::listID, true, nullptr, Test::code, CodeList::itemClassifications,
     "Shema klasifikacije artikla (BT-158-1)", "UNTDID 7143"},
    {"BR-CL-14", NameList{Name::cbc_IdentificationCode}, Name::cac_Country, kAnyParent,
     Attribute::none, false, nullptr, Test::code, CodeList::countries, "Oznaka države", kIso3166},
    {"BR-CL-15", NameList{Name::cbc_IdentificationCode}, Name::cac_OriginCountry, kAnyParent,
     Attribute::none, false, nullptr, Test::code, CodeList::countries,
     "Država podrijetla artikla (BT-159)", kIso3166},
    {"BR-CL-16", NameList{Name::cbc_PaymentMeansCode}, Name::cac_PaymentMeans, kAnyParent,
     Attribute::none, false, nullptr, Test::code, CodeList::paymentMeans, "Način plaćanja (BT-81)",
     "UNTDID 4461"},
    {"BR-CL-17", NameList{Name::cbc_ID}, Name::cac_TaxCategory, kAnyParent, Attribute::none, false,
     nullptr, Test::code, CodeList::vatCategories, "Kategorija PDV-a", "UNTDID 5305"},
    {"BR-CL-18", NameList{Name::cbc_ID}, Name::cac_ClassifiedTaxCategory, kAnyParent,
     Attribute::none, false, nullptr, Test::code, CodeList::vatCategories,
     "Kategorija PDV-a stavke (BT-151)", "UNTDID 5305"},
    {"BR-CL-19", NameList{Name::cbc_AllowanceChargeReasonCode}, Name::cac_AllowanceCharge,
     kAnyParent, Attribute::none, false, ACCBRIDGE_MATCH(ublChargeIs(names, a.back(), false)),
     Test::code, CodeList::allowanceReasons, "Oznaka razloga popusta (BT-98, BT-140)",
     "UNTDID 5189"},
    {"BR-CL-20", NameList{Name::cbc_AllowanceChargeReasonCode}, Name::cac_AllowanceCharge,
     kAnyParent, Attribute::none, false, ACCBRIDGE_MATCH(ublChargeIs(names, a.back(), true)),
     Test::code, CodeList::chargeReasons, "Oznaka razloga troška (BT-105, BT-145)", "UNTDID 7161"},
    {"BR-CL-21", NameList{Name::cbc_ID}, Name::cac_StandardItemIdentification, kAnyParent,
     Attribute::schemeID, true, nullptr, Test::code, CodeList::identifierSchemes,
     "Shema standardnog identifikatora artikla (BT-157-1)", kIso6523},
    {"BR-CL-22", NameList{Name::cbc_TaxExemptionReasonCode}, kAnyParent, kAnyParent,
     Attribute::none, false, nullptr, Test::upperCasedCode, CodeList::exemptionReasons,
     "Oznaka razloga oslobođenja od PDV-a (BT-121)", "VATEX"},
    {"BR-CL-23",
     NameList{Name::cbc_InvoicedQuantity, Name::cbc_BaseQuantity, Name::cbc_CreditedQuantity},
     kAnyParent, kAnyParent, Attribute::unitCode, true, nullptr, Test::code, CodeList::units,
     "Jedinica mjere (unitCode)", "UN/ECE preporuka 20 i 21"},
    {"BR-CL-24", NameList{Name::cbc_EmbeddedDocumentBinaryObject}, kAnyParent, kAnyParent,
     Attribute::mimeCode, true, nullptr, Test::mimeType, CodeList::units,
     "Vrsta sadržaja priloga (BT-125-1)", "dopuštenih vrsta (PDF, PNG, JPEG, CSV, XLSX, ODS)"},
    {"BR-CL-25", NameList{Name::cbc_EndpointID}, kAnyParent, kAnyParent, Attribute::schemeID, true,
     nullptr, Test::code, CodeList::electronicAddressSchemes,
     "Shema elektroničke adrese (BT-34-1, BT-49-1)", "EAS"},
    {"BR-CL-26", NameList{Name::cbc_ID}, Name::cac_DeliveryLocation, kAnyParent,
     Attribute::schemeID, true, nullptr, Test::code, CodeList::identifierSchemes,
     "Shema identifikatora mjesta isporuke (BT-71-1)", kIso6523},
};

const CodeRule kCiiRules[] = {
    {"BR-CL-01", NameList{Name::ram_TypeCode}, Name::rsm_ExchangedDocument, kAnyParent,
     Attribute::none, false, nullptr, Test::code, CodeList::documentTypes, "Vrsta dokumenta (BT-3)",
     "UNTDID 1001"},
    {"BR-CL-03", NameList{Name::ram_TaxTotalAmount}, kAnyParent, kAnyParent, Attribute::currencyID,
     true, nullptr, Test::code, CodeList::currencies, "Valuta iznosa PDV-a (currencyID)", kIso4217},
    {"BR-CL-04", NameList{Name::ram_InvoiceCurrencyCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::currencies, "Valuta računa (BT-5)", kIso4217},
    {"BR-CL-05", NameList{Name::ram_TaxCurrencyCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::currencies, "Valuta obračuna PDV-a (BT-6)", kIso4217},
    {"BR-CL-06", NameList{Name::ram_DueDateTypeCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::dueDateTypes, "Oznaka datuma obveze PDV-a (BT-8)",
     "UNTDID 2475 (podskup)"},
    {"BR-CL-07", NameList{Name::ram_ReferenceTypeCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::referenceQualifiers,
     "Shema identifikatora objekta (BT-18-1)", "UNTDID 1153"},
    {"BR-CL-08", NameList{Name::ram_SubjectCode}, kAnyParent, kAnyParent, Attribute::none, false,
     nullptr, Test::code, CodeList::textSubjects, "Oznaka predmeta napomene (BT-21)",
     "UNTDID 4451"},
    {"BR-CL-10", NameList{Name::ram_GlobalID}, kAnyParent, kAnyParent, Attribute::schemeID, true,
     ACCBRIDGE_MATCH(!anyAncestorIs(names, a, Name::ram_SpecifiedTradeProduct) &&
                     !anyAncestorIs(names, a, Name::ram_ShipToTradeParty)),
     Test::code, CodeList::identifierSchemes, "Shema globalnog identifikatora (schemeID)",
     kIso6523},
    {"BR-CL-11", NameList{Name::ram_ID}, kAnyParent, kAnyParent, Attribute::schemeID, true,
     ACCBRIDGE_MATCH(!anyAncestorIs(names, a, Name::ram_SpecifiedTaxRegistration)), Test::code,
     CodeList::identifierSchemes, "Shema identifikatora (schemeID)", kIso6523},
    {"BR-CL-13", NameList{Name::ram_ClassCode}, kAnyParent, kAnyParent, Attribute::listID, true,
     nullptr, Test::code, CodeList::itemClassifications, "Shema klasifikacije artikla (BT-158-1)",
     "UNTDID 7143"},
    {"BR-CL-14", NameList{Name::ram_CountryID}, kAnyParent, kAnyParent, Attribute::none, false,
     nullptr, Test::code, CodeList::ciiCountries, "Oznaka države", kIso3166},
    {"BR-CL-15", NameList{Name::ram_ID}, Name::ram_OriginTradeCountry, kAnyParent, Attribute::none,
     false, nullptr, Test::code, CodeList::ciiCountries, "Država podrijetla artikla (BT-159)",
     kIso3166},
    {"BR-CL-16", NameList{Name::ram_TypeCode}, Name::ram_SpecifiedTradeSettlementPaymentMeans,
     kAnyParent, Attribute::none, false, nullptr, Test::code, CodeList::paymentMeans,
     "Način plaćanja (BT-81)", "UNTDID 4461"},
    {"BR-CL-17", NameList{Name::ram_CategoryCode}, Name::ram_CategoryTradeTax, kAnyParent,
     Attribute::none, false, nullptr, Test::code, CodeList::vatCategories, "Kategorija PDV-a",
     "UNTDID 5305"},
    {"BR-CL-18", NameList{Name::ram_CategoryCode}, Name::ram_ApplicableTradeTax, kAnyParent,
     Attribute::none, false, nullptr, Test::code, CodeList::vatCategories, "Kategorija PDV-a",
     "UNTDID 5305"},
    {"BR-CL-19", NameList{Name::ram_ReasonCode}, Name::ram_SpecifiedTradeAllowanceCharge,
     kAnyParent, Attribute::none, false, ACCBRIDGE_MATCH(ciiChargeIs(names, a.back(), false)),
     Test::code, CodeList::allowanceReasons, "Oznaka razloga popusta (BT-98, BT-140)",
     "UNTDID 5189"},
    {"BR-CL-20", NameList{Name::ram_ReasonCode}, Name::ram_SpecifiedTradeAllowanceCharge,
     kAnyParent, Attribute::none, false, ACCBRIDGE_MATCH(ciiChargeIs(names, a.back(), true)),
     Test::code, CodeList::chargeReasons, "Oznaka razloga troška (BT-105, BT-145)", "UNTDID 7161"},
    {"BR-CL-21", NameList{Name::ram_GlobalID}, Name::ram_SpecifiedTradeProduct, kAnyParent,
     Attribute::schemeID, true, nullptr, Test::code, CodeList::identifierSchemes,
     "Shema standardnog identifikatora artikla (BT-157-1)", kIso6523},
    {"BR-CL-22", NameList{Name::ram_ExemptionReasonCode}, kAnyParent, kAnyParent, Attribute::none,
     false, nullptr, Test::upperCasedCode, CodeList::exemptionReasons,
     "Oznaka razloga oslobođenja od PDV-a (BT-121)", "VATEX"},
    {"BR-CL-23", NameList{Name::ram_BasisQuantity, Name::ram_BilledQuantity}, kAnyParent,
     kAnyParent, Attribute::unitCode, true, nullptr, Test::code, CodeList::units,
     "Jedinica mjere (unitCode)", "UN/ECE preporuka 20 i 21"},
    {"BR-CL-24", NameList{Name::ram_AttachmentBinaryObject}, kAnyParent, kAnyParent,
     Attribute::mimeCode, true, nullptr, Test::mimeType, CodeList::units,
     "Vrsta sadržaja priloga (BT-125-1)", "dopuštenih vrsta (PDF, PNG, JPEG, CSV, XLSX, ODS)"},
    {"BR-CL-25", NameList{Name::ram_URIID}, Name::ram_URIUniversalCommunication, kAnyParent,
     Attribute::schemeID, true, nullptr, Test::code, CodeList::electronicAddressSchemes,
     "Shema elektroničke adrese (BT-34-1, BT-49-1)", "EAS"},
    {"BR-CL-26", NameList{Name::ram_GlobalID}, Name::ram_ShipToTradeParty, kAnyParent,
     Attribute::schemeID, true,
     ACCBRIDGE_MATCH(grandparentIs(names, a, Name::ram_ApplicableHeaderTradeDelivery)), Test::code,
     CodeList::identifierSchemes, "Shema identifikatora mjesta isporuke (BT-71-1)", kIso6523},
};

#undef ACCBRIDGE_MATCH

}  // namespace

const Pattern& ublCodeListPattern() {
  static const CodeListPattern pattern(kUblRules);
  return pattern;
}

const Pattern& ciiCodeListPattern() {
  static const CodeListPattern pattern(kCiiRules);
  return pattern;
}

}  // namespace accbridge::parser::checks
