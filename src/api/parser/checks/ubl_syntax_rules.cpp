#include "api/parser/checks/ubl_syntax_rules.h"

#include <cstddef>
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

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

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

const CountRule kCountRules[] = {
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

class UblSyntaxPattern final : public Pattern {
 public:
  RuleSet ruleSet() const override { return RuleSet::en16931; }

  std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors) const override {
    const std::string_view local = element.localName();
    const bool aggregate = names.in(element, Space::cac);
    // No name of an aggregate context ends as an amount or an attachment
    // does, so taking them first keeps the artefact's order.
    if (aggregate) {
      if (const std::optional<Group> group = aggregateGroup(names, element, ancestors, local)) {
        return group;
      }
    }
    // Both suffixes end in 't': one comparison passes over most names.
    if (!local.empty() && local.back() == 't') {
      if (endsWith(local, "Amount") && !endsWith(local, "PriceAmount") &&
          !insidePriceWithAllowance(names, ancestors))
        return amount;
      if (endsWith(local, "BinaryObject")) return binaryObject;
    }
    if (aggregate) return std::nullopt;
    if (ancestors.empty()) {
      if (names.is(element, Name::ubl_Invoice) || names.is(element, Name::cn_CreditNote))
        return invoice;
      return std::nullopt;
    }
    if (ancestors.size() == 1 && names.is(element, Name::cbc_Note) &&
        (names.is(ancestors.front(), Name::ubl_Invoice) ||
         names.is(ancestors.front(), Name::cn_CreditNote)))
      return note;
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
    for (const CountRule& rule : kCountRules) {
      if (rule.group != group) continue;
      const std::size_t found = countPath(site.names, site.node, rule.path);
      if (rule.exactly) {
        if (found != rule.most) {
          broken.push_back({rule.id, Level::error, order,
                            std::string(rule.what) +
                                " mora biti navedena točno jednom, a "
                                "navedena je " +
                                std::to_string(found) + " puta."});
        }
      } else if (found > rule.most) {
        broken.push_back({rule.id, Level::error, order, tooMany(rule.what, rule.most, found)});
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
  // The contexts of the aggregate namespace, told apart first by the name's
  // length: one or two comparisons of interned names per element.
  static std::optional<Group> aggregateGroup(const DocumentNames& names,
                                             const xml::Element& element,
                                             const Ancestors& ancestors, std::string_view local) {
    switch (local.size()) {
      case 5:
        if (names.is(element, Name::cac_Party) && !ancestors.empty() &&
            names.is(ancestors.back(), Name::cac_AccountingSupplierParty))
          return supplierParty;
        break;
      case 7:
        if (names.is(element, Name::cac_Address)) return address;
        break;
      case 8:
        if (names.is(element, Name::cac_Delivery)) return delivery;
        break;
      case 10:
        if (names.is(element, Name::cac_PayeeParty)) return payee;
        break;
      case 11:
        if (names.is(element, Name::cac_InvoiceLine)) return line;
        if (names.is(element, Name::cac_TaxSubtotal)) return taxSubtotal;
        break;
      case 12:
        if (names.is(element, Name::cac_PaymentMeans)) return paymentMeans;
        break;
      case 13:
        if (names.is(element, Name::cac_PostalAddress)) return address;
        break;
      case 14:
        if (names.is(element, Name::cac_PartyTaxScheme)) return partyTaxScheme;
        if (names.is(element, Name::cac_CreditNoteLine)) return line;
        break;
      case 15:
        if (names.is(element, Name::cac_AllowanceCharge)) {
          if (chargeIs(names, element, false)) return allowance;
          if (chargeIs(names, element, true)) return charge;
        }
        break;
      case 16:
        if (names.is(element, Name::cac_BillingReference)) return billingReference;
        break;
      case 22:
        if (names.is(element, Name::cac_TaxRepresentativeParty)) return taxRepresentative;
        break;
      case 27:
        if (names.is(element, Name::cac_AdditionalDocumentReference)) return additionalDocument;
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  // string-length(substring-after(., '.')) <= 2, of the raw text.
  static void decimals(const Site& site, std::vector<Broken>& broken) {
    const std::string_view text = textOf(site.node);
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || characterCount(text.substr(point + 1)) <= 2) return;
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
