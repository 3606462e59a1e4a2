#include "api/parser/checks/ubl_syntax_rules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "api/parser/checks/term_values.h"
#include "api/parser/checks/ubl_syntax_invoice.h"
#include "api/parser/checks/ubl_syntax_table_generated.h"
#include "api/parser/checks/ubl_syntax_text.h"

namespace accbridge::parser::checks {

namespace {

// The pattern's contexts, in the artefact's order: an element is the first
// of them it matches.
enum SyntaxGroup : Group {
  address,             // any postal address or address
  supplierParty,       // cac:AccountingSupplierParty/cac:Party
  additionalDocument,  // any cac:AdditionalDocumentReference
  amount,              // any *Amount but a price's, outside a price with an allowance
  binaryObject,        // any *BinaryObject
  delivery,            // any cac:Delivery
  allowance,           // any cac:AllowanceCharge[cbc:ChargeIndicator = false()]
  charge,              // any cac:AllowanceCharge[cbc:ChargeIndicator = true()]
  partyTaxScheme,      // any cac:PartyTaxScheme
  invoice,             // the invoice or credit note
  line,                // any invoice or credit note line
  payee,               // any cac:PayeeParty
  paymentMeans,        // any cac:PaymentMeans
  billingReference,    // any cac:BillingReference
  taxRepresentative,   // any cac:TaxRepresentativeParty
  taxSubtotal,         // any cac:TaxSubtotal
  // A note of the invoice: BR-CL-08, which the artefact keeps among the
  // model rules, where no other context takes such a note.
  note,
};

constexpr bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What a name's ending makes of an element: any *Amount but a price's is an
// amount, any *BinaryObject an attachment.
enum class Suffix : std::uint8_t { none, amount, binaryObject };

constexpr Suffix suffixOf(std::string_view local) {
  // Both suffixes end in 't': one comparison passes over most names.
  if (local.empty() || local.back() != 't') return Suffix::none;
  if (endsWith(local, "Amount")) {
    return endsWith(local, "PriceAmount") ? Suffix::none : Suffix::amount;
  }
  return endsWith(local, "BinaryObject") ? Suffix::binaryObject : Suffix::none;
}

// The suffix of each name of the checks' list, worked out at compile time.
constexpr std::array<Suffix, static_cast<std::size_t>(Name::count)> kSuffixes = {{
#define ACCBRIDGE_NAME_SUFFIX(space, local) suffixOf(#local),
    ACCBRIDGE_CHECK_NAMES(ACCBRIDGE_NAME_SUFFIX)
#undef ACCBRIDGE_NAME_SUFFIX
}};

// [cbc:ChargeIndicator = false()] or true(): any indicator read as that
// boolean; one that is no boolean matches neither.
bool chargeIs(const DocumentNames& names, const xml::Element& item, bool value) {
  for (const xml::Element child : item.children()) {
    if (names.is(child, Name::cbc_ChargeIndicator) &&
        booleanOf(child.text().value_or(std::string_view())) == value) {
      return true;
    }
  }
  return false;
}

// ancestor::cac:Price/cac:AllowanceCharge: a price above that holds an
// allowance or charge.
bool insidePriceWithAllowance(const DocumentNames& names, const Ancestors& ancestors) {
  for (const xml::Element& ancestor : ancestors) {
    if (names.is(ancestor, Name::cac_Price) && names.child(ancestor, Name::cac_AllowanceCharge)) {
      return true;
    }
  }
  return false;
}

std::size_t countPath(const DocumentNames& names, const xml::Element& from, const Path& path) {
  std::size_t found = 0;
  names.each(from, path, [&](const xml::Element&) { ++found; });
  return found;
}

// How many elements the path reaches from an element its first `step`
// steps reached.
std::size_t countFrom(const DocumentNames& names, const xml::Element& from, const Path& path,
                      std::size_t step) {
  if (step == path.length) return 1;
  std::size_t found = 0;
  for (const xml::Element child : from.children()) {
    if (names.is(child, path.steps[step])) found += countFrom(names, child, path, step + 1);
  }
  return found;
}

std::string_view textOf(const xml::Element& element) {
  return element.text().value_or(std::string_view());
}

// A rule of a context other than the invoice: "at most `most` of the path",
// or with `exactly`, "exactly `most`".
struct CountRule {
  Group group;
  const char* id;
  Path path;
  std::size_t most;
  const char* what;  // in the project's words
  bool exactly = false;
};

// The most rules of one group.
constexpr std::size_t kMostCountRules = 8;

constexpr CountRule kCountRules[] = {
    {address, "UBL-SR-51", Path{Name::cac_AddressLine}, 1, "Redak adrese (cac:AddressLine)"},
    {supplierParty, "UBL-SR-42", Path{Name::cac_PartyTaxScheme}, 2,
     "Porezna shema prodavatelja (cac:PartyTaxScheme)"},
    {additionalDocument, "UBL-SR-33", Path{Name::cbc_DocumentDescription}, 1,
     "Opis dodatnog dokumenta (BT-123)"},
    {delivery, "UBL-SR-25", Path{Name::cac_DeliveryParty, Name::cac_PartyName, Name::cbc_Name}, 1,
     "Naziv primatelja isporuke (BT-70)"},
    {allowance, "UBL-SR-30", Path{Name::cbc_AllowanceChargeReason}, 1, "Razlog popusta (BT-97)"},
    {charge, "UBL-SR-31", Path{Name::cbc_AllowanceChargeReason}, 1, "Razlog troška (BT-104)"},
    {line, "UBL-SR-34", Path{Name::cbc_Note}, 1, "Napomena stavke (BT-127)"},
    {line, "UBL-SR-35", Path{Name::cac_OrderLineReference, Name::cbc_LineID}, 1,
     "Referenca na stavku narudžbe (BT-132)"},
    {line, "UBL-SR-36", Path{Name::cac_InvoicePeriod}, 1, "Razdoblje stavke (BG-26)"},
    {line, "UBL-SR-37", Path{Name::cac_Price, Name::cac_AllowanceCharge, Name::cbc_Amount}, 1,
     "Popust na cijenu (BT-147)"},
    {line, "UBL-SR-48", Path{Name::cac_Item, Name::cac_ClassifiedTaxCategory}, 1,
     "Kategorija PDV-a stavke (cac:ClassifiedTaxCategory)", true},
    {line, "UBL-SR-50", Path{Name::cac_Item, Name::cbc_Description}, 1, "Opis artikla (BT-154)"},
    {line, "UBL-SR-52", Path{Name::cac_DocumentReference}, 1,
     "Referenca na dokument stavke (cac:DocumentReference)"},
    {paymentMeans, "UBL-SR-26", Path{Name::cbc_PaymentID}, 1, "Poziv na broj (BT-83)"},
    {paymentMeans, "UBL-SR-27", Path{Name::cbc_PaymentMeansCode}, 1,
     "Oznaka načina plaćanja (BT-81)"},
    {paymentMeans, "UBL-SR-28", Path{Name::cac_PaymentMandate, Name::cbc_ID}, 1,
     "Referenca na mandat (BT-89)"},
    {billingReference, "UBL-SR-06", Path{Name::cac_InvoiceDocumentReference}, 1,
     "Referenca na prethodni račun (cac:InvoiceDocumentReference)"},
    {taxRepresentative, "UBL-SR-22", Path{Name::cac_PartyName, Name::cbc_Name}, 1,
     "Naziv poreznog zastupnika (BT-62)"},
    {taxRepresentative, "UBL-SR-23", Path{Name::cac_PartyTaxScheme, Name::cbc_CompanyID}, 1,
     "PDV broj poreznog zastupnika (BT-63)"},
    {taxSubtotal, "UBL-SR-32", Path{Name::cac_TaxCategory, Name::cbc_TaxExemptionReason}, 1,
     "Razlog oslobođenja od PDV-a (BT-120)"},
};

// Each group's count rules, which the table lists side by side.
struct CountRuleRange {
  std::size_t first = 0;
  std::size_t count = 0;
};
constexpr std::size_t kGroupCount = note + 1;

constexpr std::array<CountRuleRange, kGroupCount> countRuleRanges() {
  std::array<CountRuleRange, kGroupCount> ranges{};
  for (std::size_t i = 0; i < std::size(kCountRules); ++i) {
    CountRuleRange& range = ranges[kCountRules[i].group];
    if (range.count == 0) range.first = i;
    ++range.count;
  }
  return ranges;
}
constexpr std::array<CountRuleRange, kGroupCount> kCountRuleRanges = countRuleRanges();

// The names the count rules of each group start with, as bits: most of a
// context's children start none of its paths and are passed over at once.
constexpr std::size_t kNameWords = (static_cast<std::size_t>(Name::count) + 63) / 64;
using NameBits = std::array<std::uint64_t, kNameWords>;

constexpr std::array<NameBits, kGroupCount> firstStepsOfGroups() {
  std::array<NameBits, kGroupCount> bits{};
  for (const CountRule& rule : kCountRules) {
    const auto name = static_cast<std::size_t>(rule.path.steps[0]);
    bits[rule.group][name / 64] |= std::uint64_t{1} << (name % 64);
  }
  return bits;
}
constexpr std::array<NameBits, kGroupCount> kFirstSteps = firstStepsOfGroups();

bool startsAPath(Group group, Name name) {
  const auto bit = static_cast<std::size_t>(name);
  return (kFirstSteps[group][bit / 64] >> (bit % 64) & 1U) != 0;
}

// Whether each group's rules are side by side, and fit the counts run()
// keeps.
constexpr bool countRulesSideBySide() {
  for (std::size_t i = 0; i < std::size(kCountRules); ++i) {
    const CountRuleRange& range = kCountRuleRanges[kCountRules[i].group];
    if (i < range.first || i >= range.first + range.count) return false;
    if (range.count > kMostCountRules) return false;
  }
  return true;
}
static_assert(countRulesSideBySide(), "a group's count rules are apart, or too many");

class UblSyntaxPattern final : public Pattern {
 public:
  RuleSet ruleSet() const override { return RuleSet::en16931; }

  const Starts& starts() const override {
    // Every name contextOf tests for, and the endings of the amounts and
    // attachments.
    static const Starts kStarts{
        {Name::cac_Party, Name::cac_Address, Name::cac_PostalAddress, Name::cac_Delivery,
         Name::cac_PayeeParty, Name::cac_InvoiceLine, Name::cac_CreditNoteLine,
         Name::cac_TaxSubtotal, Name::cac_PaymentMeans, Name::cac_PartyTaxScheme,
         Name::cac_AllowanceCharge, Name::cac_BillingReference, Name::cac_TaxRepresentativeParty,
         Name::cac_AdditionalDocumentReference, Name::ubl_Invoice, Name::cn_CreditNote,
         Name::cbc_Note},
        false,
        {"Amount", "BinaryObject"}};
    return kStarts;
  }

  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    // A name of the list is told by one look in the document's table, and
    // its suffix is known beforehand; any other name is read.
    Suffix suffix;
    if (const std::optional<Name> name = names.nameOf(element)) {
      if (const std::optional<Group> group = contextOf(names, element, *name, ancestors))
        return group;
      suffix = kSuffixes[static_cast<std::size_t>(*name)];
    } else {
      suffix = suffixOf(element.localName());
    }
    // An amount of at most two decimals keeps its one rule: only one of more
    // is made a place to report it at.
    if (suffix == Suffix::amount && !insidePriceWithAllowance(names, ancestors)) {
      if (twoDecimalsAtMost(textOf(element))) return std::nullopt;
      return amount;
    }
    if (suffix == Suffix::binaryObject) return binaryObject;
    return std::nullopt;
  }

  void run(Group group, const Site& site, std::vector<Broken>& broken) const override {
    std::size_t order = 0;
    switch (group) {
      case invoice:
        invoiceSyntaxFaults(site, broken);
        return;
      case amount:
        decimals(site, broken);
        return;
      case binaryObject:
        if (!site.node.attribute("mimeCode")) {
          broken.push_back({"UBL-DT-06", Level::error, order,
                            "Prilogu nedostaje vrsta sadržaja (atribut mimeCode)."});
        }
        if (!site.node.attribute("filename")) {
          broken.push_back({"UBL-DT-07", Level::error, order + 1,
                            "Prilogu nedostaje naziv datoteke (atribut filename)."});
        }
        return;
      case note:
        noteSubject(site, broken);
        return;
      default:
        break;
    }
    // The group's rules, and what each path reaches: the context's children
    // are looked at once for all of them.
    const CountRule* const rules = kCountRules + kCountRuleRanges[group].first;
    const std::size_t ruleCount = kCountRuleRanges[group].count;
    std::array<std::size_t, kMostCountRules> found{};
    if (ruleCount != 0) {
      for (const xml::Element child : site.node.children()) {
        const std::optional<Name> name = site.names.nameOf(child);
        if (!name || !startsAPath(group, *name)) continue;
        for (std::size_t i = 0; i < ruleCount; ++i) {
          if (rules[i].path.steps[0] == *name)
            found[i] += countFrom(site.names, child, rules[i].path, 1);
        }
      }
    }
    for (std::size_t i = 0; i < ruleCount; ++i) {
      const CountRule& rule = rules[i];
      if (rule.exactly) {
        if (found[i] != rule.most) {
          broken.push_back({rule.id, Level::error, order,
                            std::string(rule.what) +
                                " mora biti navedena točno jednom, a "
                                "navedena je " +
                                std::to_string(found[i]) + " puta."});
        }
      } else if (found[i] > rule.most) {
        broken.push_back({rule.id, Level::error, order, tooMany(rule.what, rule.most, found[i])});
      }
      ++order;
    }
    switch (group) {
      case additionalDocument:
        objectScheme(site, broken, order);
        break;
      case payee:
        payeeRules(site, broken, order);
        break;
      case billingReference:
        if (!site.names.first(site.node, Path{Name::cac_InvoiceDocumentReference, Name::cbc_ID})) {
          broken.push_back({"UBL-SR-07", Level::error, order,
                            "Referenca na prethodni račun nema broj računa (BT-25)."});
        }
        break;
      case partyTaxScheme:
        if (!site.names.first(site.node, Path{Name::cac_TaxScheme, Name::cbc_ID}) ||
            !site.names.child(site.node, Name::cbc_CompanyID)) {
          broken.push_back({"UBL-SR-53", Level::error, order,
                            "Porezna shema stranke mora imati i oznaku sheme "
                            "(cac:TaxScheme/cbc:ID) i porezni broj (cbc:CompanyID)."});
        }
        break;
      default:
        break;
    }
  }

 private:
  // The contexts named by their element's name; no name of the list that
  // makes one of them ends as an amount or an attachment does, so taking
  // them first keeps the artefact's order.
  static std::optional<Group> contextOf(const DocumentNames& names, const xml::Element& element,
                                        Name name, const Ancestors& ancestors) {
    switch (name) {
      case Name::cac_Party:
        if (!ancestors.empty() && names.is(ancestors.back(), Name::cac_AccountingSupplierParty))
          return supplierParty;
        return std::nullopt;
      case Name::cac_Address:
      case Name::cac_PostalAddress:
        return address;
      case Name::cac_Delivery:
        return delivery;
      case Name::cac_PayeeParty:
        return payee;
      case Name::cac_InvoiceLine:
      case Name::cac_CreditNoteLine:
        return line;
      case Name::cac_TaxSubtotal:
        return taxSubtotal;
      case Name::cac_PaymentMeans:
        return paymentMeans;
      case Name::cac_PartyTaxScheme:
        return partyTaxScheme;
      case Name::cac_AllowanceCharge:
        if (chargeIs(names, element, false)) return allowance;
        if (chargeIs(names, element, true)) return charge;
        return std::nullopt;
      case Name::cac_BillingReference:
        return billingReference;
      case Name::cac_TaxRepresentativeParty:
        return taxRepresentative;
      case Name::cac_AdditionalDocumentReference:
        return additionalDocument;
      case Name::ubl_Invoice:
      case Name::cn_CreditNote:
        if (ancestors.empty()) return invoice;
        return std::nullopt;
      case Name::cbc_Note:
        if (ancestors.size() == 1 && (names.is(ancestors.front(), Name::ubl_Invoice) ||
                                      names.is(ancestors.front(), Name::cn_CreditNote)))
          return note;
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // string-length(substring-after(., '.')) <= 2, of the raw text.
  static bool twoDecimalsAtMost(std::string_view text) {
    const std::size_t point = text.find('.');
    return point == std::string_view::npos || characterCount(text.substr(point + 1)) <= 2;
  }
  static void decimals(const Site& site, std::vector<Broken>& broken) {
    const std::string_view text = textOf(site.node);
    if (twoDecimalsAtMost(text)) return;
    broken.push_back({"UBL-DT-01", Level::error, 0,
                      "Iznos '" + std::string(text) + "' ima više od dvije decimale."});
  }

  // UBL-SR-43: a scheme or a document type only on an invoiced object
  // (type 130; on a credit note also 50).
  static void objectScheme(const Site& site, std::vector<Broken>& broken, std::size_t order) {
    const DocumentNames& names = site.names;
    bool typed = false;
    bool object = false;
    bool scheme = false;
    const bool creditNote = site.invoice.localName() == "CreditNote";
    for (const xml::Element child : site.node.children()) {
      if (names.is(child, Name::cbc_DocumentTypeCode)) {
        typed = true;
        const std::string_view code = textOf(child);
        if (code == "130" || (creditNote && code == "50")) object = true;
      } else if (names.is(child, Name::cbc_ID) && child.attribute("schemeID")) {
        scheme = true;
      }
    }
    if (object || (!scheme && !typed)) return;
    broken.push_back({"UBL-SR-43", Level::error, order,
                      "Dodatni dokument smije imati shemu identifikatora ili vrstu dokumenta "
                      "samo kao objekt računa (vrsta 130, u odobrenju i 50)."});
  }

  // UBL-SR-19 to -21: each "at most once, and the payee's name differs
  // from the seller's": true only when some payee name differs from some
  // seller's registration name, so a payee without a name, or a seller
  // without a registration name, breaks all three.
  static void payeeRules(const Site& site, std::vector<Broken>& broken, std::size_t order) {
    const DocumentNames& names = site.names;
    bool differs = false;
    std::size_t payeeNames = 0;
    names.each(site.node, Path{Name::cac_PartyName, Name::cbc_Name}, [&](const xml::Element& a) {
      ++payeeNames;
      if (!site.parent) return;
      names.each(*site.parent,
                 Path{Name::cac_AccountingSupplierParty, Name::cac_Party,
                      Name::cac_PartyLegalEntity, Name::cbc_RegistrationName},
                 [&](const xml::Element& b) {
                   if (textOf(a) != textOf(b)) differs = true;
                 });
    });
    std::size_t identifiers = 0;
    names.each(site.node, Path{Name::cac_PartyIdentification, Name::cbc_ID},
               [&](const xml::Element& id) {
                 const auto scheme = id.attribute("schemeID");
                 if (scheme && !upperCaseIs(*scheme, "SEPA")) ++identifiers;
               });
    const std::size_t companyIds =
        countPath(names, site.node, Path{Name::cac_PartyLegalEntity, Name::cbc_CompanyID});
    const struct {
      const char* id;
      std::size_t found;
      const char* what;
    } rules[] = {
        {"UBL-SR-19", payeeNames, "Naziv primatelja plaćanja (BT-59)"},
        {"UBL-SR-20", identifiers, "Identifikator primatelja plaćanja (BT-60)"},
        {"UBL-SR-21", companyIds, "Registracijski broj primatelja plaćanja (BT-61)"},
    };
    for (const auto& rule : rules) {
      if (rule.found > 1) {
        broken.push_back({rule.id, Level::error, order, tooMany(rule.what, 1, rule.found)});
      } else if (!differs) {
        broken.push_back({rule.id, Level::error, order,
                          "Primatelj plaćanja mora imati naziv (BT-59) različit od naziva "
                          "prodavatelja (BT-27)."});
      }
      ++order;
    }
  }

  // BR-CL-08: a note written `#CODE#text` names a subject code of three
  // characters, which must be in the list. The list is searched for the
  // code as a substring of one string, as the artefact does.
  static void noteSubject(const Site& site, std::vector<Broken>& broken) {
    const std::string_view text = textOf(site.node);
    const std::size_t first = text.find('#');
    if (first == std::string_view::npos) return;
    const std::string_view after = text.substr(first + 1);
    const std::size_t second = after.find('#');
    if (second == std::string_view::npos) return;
    const std::string_view code = after.substr(0, second);
    if (characterCount(code) != 3) return;
    if (ubl_syntax::kNoteSubjects.find(code) != std::string_view::npos) return;
    broken.push_back({"BR-CL-08", Level::error, 0,
                      "Oznaka predmeta napomene (BT-21) '" + std::string(code) +
                          "' nije u popisu UNTDID 4451."});
  }
};

}  // namespace

const Pattern& ublSyntaxPattern() {
  static const UblSyntaxPattern pattern;
  return pattern;
}

}  // namespace accbridge::parser::checks
