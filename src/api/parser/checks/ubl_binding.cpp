// The UBL invoice and credit note's binding of the business terms.

#include "api/parser/checks/binding.h"

#include <string>

#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

// Ties the business terms to UBL element paths and decides which rule context, if any, an element
// of an invoice or credit note opens. The table below gives the paths and is filled by position,
// so entries must stay in the order Terms expects: several are identical, such as the repeated
// cbc:ID, and only their place tells them apart. A Term of two paths covers a name that differs
// between the two documents. contextOf classifies an element from its name and ancestors, leaving
// basic elements to basicContextOf, and ublBinding hands out the single shared instance.
const Terms kTerms = {
    Path{Name::cbc_CustomizationID},
    Path{Name::cbc_ID},
    Path{Name::cbc_IssueDate},
    Term{Path{Name::cbc_InvoiceTypeCode}, Path{Name::cbc_CreditNoteTypeCode}},
    Path{Name::cbc_DocumentCurrencyCode},
    Path{Name::cac_AccountingSupplierParty, Name::cac_Party, Name::cac_PartyLegalEntity,
         Name::cbc_RegistrationName},
    Path{Name::cac_AccountingCustomerParty, Name::cac_Party, Name::cac_PartyLegalEntity,
         Name::cbc_RegistrationName},
    Path{Name::cac_AccountingSupplierParty, Name::cac_Party, Name::cac_PostalAddress},
    Path{Name::cac_AccountingCustomerParty, Name::cac_Party, Name::cac_PostalAddress},
    Term{Path{Name::cac_InvoiceLine}, Path{Name::cac_CreditNoteLine}},
    Path{Name::cac_Country, Name::cbc_IdentificationCode},
    Path{Name::cbc_LineExtensionAmount},
    Path{Name::cbc_TaxExclusiveAmount},
    Path{Name::cbc_TaxInclusiveAmount},
    Path{Name::cbc_PayableAmount},
    Path{Name::cbc_AllowanceTotalAmount},
    Path{Name::cbc_ChargeTotalAmount},
    Path{Name::cbc_PrepaidAmount},
    Path{Name::cbc_PayableRoundingAmount},
    Path{Name::cbc_LineExtensionAmount},
    Path{Name::cac_AllowanceCharge},
    Path{Name::cbc_ChargeIndicator},
    Path{Name::cbc_Amount},
    Path{Name::cbc_TaxAmount},
    Path{Name::cac_TaxSubtotal},
    Path{Name::cac_TaxTotal},
    Path{Name::cbc_ID},
    Term{Path{Name::cbc_InvoicedQuantity}, Path{Name::cbc_CreditedQuantity}},
    Path{Name::cac_Item, Name::cbc_Name},
    Path{Name::cac_Price, Name::cbc_PriceAmount},
    Path{Name::cac_Price, Name::cac_AllowanceCharge, Name::cbc_BaseAmount},
    Path{Name::cac_Item, Name::cac_ClassifiedTaxCategory},
    Path{Name::cbc_TaxableAmount},
    Path{Name::cac_TaxCategory},
    Path{Name::cbc_ID},
    Path{Name::cbc_Percent},
    Path{Name::cac_TaxScheme, Name::cbc_ID},
    Path{Name::cbc_AllowanceChargeReason},
    Path{Name::cbc_AllowanceChargeReasonCode},
    Path{Name::cbc_BaseAmount},
    Path{Name::cac_TaxCategory},
    Path{Name::cbc_ID},
    Path{Name::cbc_Name},
    Path{Name::cbc_Value},
    Path{Name::cac_InvoiceDocumentReference, Name::cbc_ID},
    Path{Name::cbc_TaxCurrencyCode},
    Path{Name::cbc_TaxPointDate},
    Path{Name::cac_InvoicePeriod, Name::cbc_DescriptionCode},
    Path{Name::cbc_PaymentMeansCode},
    Path{Name::cac_PayeeFinancialAccount, Name::cbc_ID},
    Path{Name::cbc_ID},
    Path{Name::cac_PartyName, Name::cbc_Name},
    Path{Name::cac_PartyIdentification, Name::cbc_ID},
    Path{Name::cac_PartyTaxScheme},
    Path{Name::cbc_CompanyID},
    Path{Name::cac_PostalAddress},
    Path{Name::cac_AccountingSupplierParty, Name::cac_Party, Name::cac_PartyName, Name::cbc_Name},
    Path{Name::cac_AccountingSupplierParty, Name::cac_Party, Name::cac_PartyIdentification,
         Name::cbc_ID},
};

// Matches the path against the nearest ancestors, with the direct parent last. It is not anchored
// at the document element, so the same tail matches at any depth. The element itself is not part
// of ancestors.
bool under(const DocumentNames& names, const Ancestors& ancestors,
           std::initializer_list<Name> path) {
  // The sizes are unsigned: without this test a path longer than the ancestors would wrap the
  // subtraction below to a huge index.
  if (ancestors.size() < path.size()) return false;
  // With ancestors Invoice, AccountingSupplierParty, Party and a path of the last two names, at
  // starts at 3 - 2 = 1, so entries 1 and 2 are compared and Invoice is ignored.
  std::size_t at = ancestors.size() - path.size();
  for (const Name name : path) {
    if (!names.is(ancestors[at++], name)) return false;
  }
  return true;
}

bool isInvoice(const DocumentNames& names, const xml::Element& element) {
  return names.is(element, Name::ubl_Invoice) || names.is(element, Name::cn_CreditNote);
}

// [cbc:ChargeIndicator = value]: any of the indicators is that boolean. An
// indicator that is no boolean makes the document one the exchange's
// validators give no verdict on; here it makes the item neither an
// allowance nor a charge, and the totals' rules report it.
bool indicatorIs(const DocumentNames& names, const xml::Element& item, bool value) {
  // An item holding both a true and a false indicator satisfies both calls. The callers ask for
  // false first, so such an item is taken as an allowance.
  for (const xml::Element child : item.children()) {
    if (!names.is(child, Name::cbc_ChargeIndicator)) continue;
    if (booleanOf(child.text().value_or(std::string_view())) == value) return true;
  }
  return false;
}

// [cac:TaxScheme/normalize-space(upper-case(cbc:ID)) = 'VAT']
bool ofVatScheme(const DocumentNames& names, const xml::Element& category) {
  // One scheme with the id VAT is enough, whatever the other schemes say. A scheme without an id
  // is passed over, and an id without text is compared as empty and does not match.
  for (const xml::Element scheme : category.children()) {
    if (!names.is(scheme, Name::cac_TaxScheme)) continue;
    const auto id = names.child(scheme, Name::cbc_ID);
    if (id && collapsedUpperIs(id->text().value_or(std::string_view()), "VAT")) return true;
  }
  return false;
}

// [normalize-space(cbc:ID) = code] for a code of the VAT categories whose
// rules look at a breakdown's category.
bool ofAVatCategory(const DocumentNames& names, const xml::Element& category) {
  // The codes are compared in this exact case, unlike the scheme's id above, which is upper-cased
  // first: "s" is not found here.
  static constexpr std::string_view kCodes[] = {"AE", "E", "G", "K", "L", "M", "O", "S", "Z"};
  const auto id = names.child(category, Name::cbc_ID);
  if (!id) return false;
  // No code in the list contains a space, so trimming the ends gives the same answer as the
  // normalize-space of the rule.
  const std::string_view code = trimmedText(id->text().value_or(std::string_view()));
  for (const std::string_view known : kCodes) {
    if (code == known) return true;
  }
  return false;
}

// Takes the three nearest ancestors as line, item and next, where next is the element's direct
// parent. Both line names are tried because an invoice and a credit note name their lines
// differently.
bool underLineItem(const DocumentNames& names, const Ancestors& ancestors, Name next) {
  return under(names, ancestors, {Name::cac_InvoiceLine, Name::cac_Item, next}) ||
         under(names, ancestors, {Name::cac_CreditNoteLine, Name::cac_Item, next});
}

// The contexts that are basic elements, in the artefact's order.
std::optional<Context> basicContextOf(const DocumentNames& names, const xml::Element& element,
                                      const Ancestors& ancestors) {
  // Both addresses share this element name, so only the party above it tells buyer from seller. An
  // endpoint of another party has no context, and no later test is for this name, hence the early
  // return.
  if (names.is(element, Name::cbc_EndpointID)) {
    if (under(names, ancestors, {Name::cac_AccountingCustomerParty, Name::cac_Party})) {
      return Context::buyerElectronicAddress;
    }
    if (under(names, ancestors, {Name::cac_AccountingSupplierParty, Name::cac_Party})) {
      return Context::sellerElectronicAddress;
    }
    return std::nullopt;
  }
  if (names.is(element, Name::cbc_PrimaryAccountNumberID) &&
      under(names, ancestors, {Name::cac_PaymentMeans, Name::cac_CardAccount})) {
    return Context::cardNumber;
  }
  if (names.is(element, Name::cbc_ItemClassificationCode) &&
      underLineItem(names, ancestors, Name::cac_CommodityClassification)) {
    return Context::itemClassification;
  }
  // cbc:ID occurs in many places; only the one directly inside a line item's standard
  // identification is a context.
  if (names.is(element, Name::cbc_ID) &&
      underLineItem(names, ancestors, Name::cac_StandardItemIdentification)) {
    return Context::itemStandardId;
  }
  return std::nullopt;
}

// cac:PaymentMeans[cbc:PaymentMeansCode = '30' or cbc:PaymentMeansCode =
// '58']: a credit transfer, its code compared as written.
bool creditTransfer(const DocumentNames& names, const xml::Element& means) {
  for (const xml::Element code : means.children()) {
    if (!names.is(code, Name::cbc_PaymentMeansCode)) continue;
    const std::string_view text = code.text().value_or(std::string_view());
    // No trimming here: a code written as " 30 " is not a credit transfer. With several codes, one
    // match is enough.
    if (text == "30" || text == "58") return true;
  }
  return false;
}

// A line's allowance or charge (cac:InvoiceLine/cac:AllowanceCharge
// [cbc:ChargeIndicator = false()], then true()) and a line's period.
std::optional<Context> lineAllowanceChargeOrPeriodOf(const DocumentNames& names,
                                                     const xml::Element& element,
                                                     const Ancestors& ancestors) {
  // The empty test must come first, because back() on an empty list is undefined.
  if (ancestors.empty() || !(names.is(ancestors.back(), Name::cac_InvoiceLine) ||
                             names.is(ancestors.back(), Name::cac_CreditNoteLine))) {
    return std::nullopt;
  }
  if (names.is(element, Name::cac_AllowanceCharge)) {
    // When neither indicator test holds, control falls through to the final nullopt, since the
    // element cannot also be a period.
    if (indicatorIs(names, element, false)) return Context::lineAllowance;
    if (indicatorIs(names, element, true)) return Context::lineCharge;
  }
  if (names.is(element, Name::cac_InvoicePeriod)) return Context::linePeriod;
  return std::nullopt;
}

// Holds no state of its own: every answer comes from the arguments and from constant tables, so
// one instance serves all documents.
class UblBinding final : public Binding {
 public:
  const Terms& terms() const override { return kTerms; }

  // The names contextOf and basicContextOf test the element for.
  const std::vector<Name>& contextNames() const override {
    // Keep this in step with the switch in contextOf and the tests in basicContextOf: a new case
    // there needs its name here. Names tested only on ancestors, such as cac:Party or
    // cac:Delivery, do not belong in the list.
    static const std::vector<Name> names = {
        Name::ubl_Invoice,
        Name::cn_CreditNote,
        Name::cac_AdditionalDocumentReference,
        Name::cac_PostalAddress,
        Name::cac_AllowanceCharge,
        Name::cac_Address,
        Name::cac_LegalMonetaryTotal,
        Name::cac_InvoiceLine,
        Name::cac_CreditNoteLine,
        Name::cac_InvoicePeriod,
        Name::cac_AdditionalItemProperty,
        Name::cac_PayeeParty,
        Name::cac_PayeeFinancialAccount,
        Name::cac_PaymentMeans,
        Name::cac_BillingReference,
        Name::cac_AccountingSupplierParty,
        Name::cac_TaxRepresentativeParty,
        Name::cac_TaxTotal,
        Name::cac_PartyTaxScheme,
        Name::cac_TaxSubtotal,
        Name::cac_TaxCategory,
        Name::cac_ClassifiedTaxCategory,
        Name::cbc_EndpointID,
        Name::cbc_PrimaryAccountNumberID,
        Name::cbc_ItemClassificationCode,
        Name::cbc_ID,
    };
    return names;
  }

  // In the artefact's order of rules; an element takes the first it matches.
  std::optional<Context> contextOf(const DocumentNames& names, const xml::Element& element,
                                   const Ancestors& ancestors) const override {
    // Every context below the document element but the electronic
    // addresses is an aggregate: most elements, the basic ones, are passed
    // over at one comparison.
    if (!ancestors.empty() && !names.in(element, Space::cac)) {
      return basicContextOf(names, element, ancestors);
    }
    // One look in the names' table, then only the tests of that name, in
    // the artefact's order.
    const std::optional<Name> name = names.nameOf(element);
    if (!name) return std::nullopt;
    // Answers false for the document element, which has no parent, so the cases can use it without
    // testing ancestors themselves.
    const auto parentIs = [&](Name parent) {
      return !ancestors.empty() && names.is(ancestors.back(), parent);
    };
    switch (*name) {
      case Name::cac_AdditionalDocumentReference:
        return Context::additionalDocument;
      case Name::cac_PostalAddress:
        if (under(names, ancestors, {Name::cac_AccountingCustomerParty, Name::cac_Party})) {
          return Context::buyerPostalAddress;
        }
        if (under(names, ancestors, {Name::cac_AccountingSupplierParty, Name::cac_Party})) {
          return Context::sellerPostalAddress;
        }
        if (parentIs(Name::cac_TaxRepresentativeParty)) return Context::taxRepresentativeAddress;
        return std::nullopt;
      case Name::cac_AllowanceCharge:
        // Exactly one ancestor means a direct child of the document element. An allowance nested
        // deeper, for example in a line's price, is not a document one.
        if (ancestors.size() == 1 && isInvoice(names, ancestors[0])) {
          if (indicatorIs(names, element, false)) return Context::documentAllowance;
          if (indicatorIs(names, element, true)) return Context::documentCharge;
        }
        // Also reached by a document-level item whose indicator is neither true nor false. Its
        // parent is no line, so the result is nullopt.
        return lineAllowanceChargeOrPeriodOf(names, element, ancestors);
      case Name::cac_Address:
        if (under(names, ancestors, {Name::cac_Delivery, Name::cac_DeliveryLocation})) {
          return Context::deliverToAddress;
        }
        return std::nullopt;
      case Name::cac_LegalMonetaryTotal:
        return Context::documentTotals;
      case Name::ubl_Invoice:
      case Name::cn_CreditNote:
        if (ancestors.empty()) return Context::invoice;
        return std::nullopt;
      case Name::cac_InvoiceLine:
      case Name::cac_CreditNoteLine:
        return Context::line;
      case Name::cac_InvoicePeriod:
        // The line's period has to be tried first, because the fallback below accepts a period
        // under any other parent.
        if (const auto line = lineAllowanceChargeOrPeriodOf(names, element, ancestors)) return line;
        return Context::invoicePeriod;
      case Name::cac_AdditionalItemProperty:
        return Context::itemAttribute;
      case Name::cac_PayeeParty:
        return Context::payee;
      case Name::cac_PayeeFinancialAccount:
        // parentIs comes first: it guarantees that ancestors.back() exists and is the payment
        // means whose code is then read.
        if (parentIs(Name::cac_PaymentMeans) && creditTransfer(names, ancestors.back())) {
          return Context::payeeAccount;
        }
        return std::nullopt;
      case Name::cac_PaymentMeans:
        return Context::paymentMeans;
      case Name::cac_BillingReference:
        return Context::precedingInvoice;
      case Name::cac_AccountingSupplierParty:
        return Context::seller;
      case Name::cac_TaxRepresentativeParty:
        return Context::taxRepresentative;
      case Name::cac_TaxTotal:
        if (ancestors.size() == 1 && isInvoice(names, ancestors[0])) return Context::taxTotal;
        return std::nullopt;
      case Name::cac_TaxSubtotal:
        // Only the direct parent is checked, so the subtotal counts wherever its tax total stands,
        // while cac:TaxTotal itself is a context only directly below the document element.
        if (parentIs(Name::cac_TaxTotal)) return Context::vatBreakdown;
        return std::nullopt;
      case Name::cac_PartyTaxScheme:
        if (ofVatScheme(names, element)) return Context::vatIdentifier;
        return std::nullopt;
      case Name::cac_TaxCategory:
        // Three ancestors pin the depth: document element, tax total, subtotal. The size test also
        // keeps the two indexes in range. A VAT category whose code is not in ofAVatCategory's
        // list gets no context here.
        if (ancestors.size() == 3 && names.is(ancestors[1], Name::cac_TaxTotal) &&
            names.is(ancestors[2], Name::cac_TaxSubtotal) && ofVatScheme(names, element) &&
            ofAVatCategory(names, element)) {
          return Context::breakdownVatCategory;
        }
        // The indicator is read from the parent allowance or charge, not from the category. Its
        // level is not checked, so document and line items are treated alike.
        if (parentIs(Name::cac_AllowanceCharge) && ofVatScheme(names, element)) {
          if (indicatorIs(names, ancestors.back(), false)) return Context::allowanceVatCategory;
          if (indicatorIs(names, ancestors.back(), true)) return Context::chargeVatCategory;
        }
        return std::nullopt;
      case Name::cac_ClassifiedTaxCategory:
        // At least two ancestors are needed before size() - 2 is a valid index. With Invoice,
        // InvoiceLine, Item it is 1, the line.
        if (ancestors.size() >= 2 && names.is(ancestors.back(), Name::cac_Item) &&
            (names.is(ancestors[ancestors.size() - 2], Name::cac_InvoiceLine) ||
             names.is(ancestors[ancestors.size() - 2], Name::cac_CreditNoteLine)) &&
            ofVatScheme(names, element)) {
          return Context::lineVatCategory;
        }
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }
};

}  // namespace

// The local static is built on the first call, once even with concurrent callers, and lives until
// the program ends, so the reference may be kept.
const Binding& ublBinding() {
  static const UblBinding binding;
  return binding;
}

}  // namespace accbridge::parser::checks
