// The cross-industry invoice's binding of the business terms.

#include <string_view>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/term_values.h"
#include "text/ascii.h"

namespace accbridge::parser::checks {

namespace {

constexpr Name kTransaction = Name::rsm_SupplyChainTradeTransaction;
constexpr Name kAgreement = Name::ram_ApplicableHeaderTradeAgreement;
constexpr Name kSettlement = Name::ram_ApplicableHeaderTradeSettlement;

// Each term as this syntax writes it, relative to the context the model
// rules read it from. The rules this syntax's rule file states its own way
// (cii_rules.cpp) read their elements directly; their terms are still given
// here, as this syntax writes them.
const Terms kTerms = {
    Path{Name::rsm_ExchangedDocumentContext, Name::ram_GuidelineSpecifiedDocumentContextParameter,
         Name::ram_ID},
    Path{Name::rsm_ExchangedDocument, Name::ram_ID},
    Path{Name::rsm_ExchangedDocument, Name::ram_IssueDateTime, Name::udt_DateTimeString},
    Path{Name::rsm_ExchangedDocument, Name::ram_TypeCode},
    Path{kTransaction, kSettlement, Name::ram_InvoiceCurrencyCode},
    Path{kTransaction, kAgreement, Name::ram_SellerTradeParty, Name::ram_Name},
    Path{kTransaction, kAgreement, Name::ram_BuyerTradeParty, Name::ram_Name},
    Path{kTransaction, kAgreement, Name::ram_SellerTradeParty, Name::ram_PostalTradeAddress},
    Path{kTransaction, kAgreement, Name::ram_BuyerTradeParty, Name::ram_PostalTradeAddress},
    Path{kTransaction, Name::ram_IncludedSupplyChainTradeLineItem},
    Path{Name::ram_CountryID},
    Path{Name::ram_LineTotalAmount},
    Path{Name::ram_TaxBasisTotalAmount},
    Path{Name::ram_GrandTotalAmount},
    Path{Name::ram_DuePayableAmount},
    Path{Name::ram_AllowanceTotalAmount},
    Path{Name::ram_ChargeTotalAmount},
    Path{Name::ram_TotalPrepaidAmount},
    Path{Name::ram_RoundingAmount},
    Path{Name::ram_SpecifiedLineTradeSettlement,
         Name::ram_SpecifiedTradeSettlementLineMonetarySummation, Name::ram_LineTotalAmount},
    Path{Name::ram_SpecifiedTradeAllowanceCharge},
    Path{Name::ram_ChargeIndicator, Name::udt_Indicator},
    Path{Name::ram_ActualAmount},
    Path{Name::ram_CalculatedAmount},
    Path{Name::ram_ApplicableTradeTax},
    Path{kTransaction, kSettlement},
    Path{Name::ram_AssociatedDocumentLineDocument, Name::ram_LineID},
    Path{Name::ram_SpecifiedLineTradeDelivery, Name::ram_BilledQuantity},
    Path{Name::ram_SpecifiedTradeProduct, Name::ram_Name},
    Path{Name::ram_SpecifiedLineTradeAgreement, Name::ram_NetPriceProductTradePrice,
         Name::ram_ChargeAmount},
    Path{Name::ram_SpecifiedLineTradeAgreement, Name::ram_GrossPriceProductTradePrice,
         Name::ram_ChargeAmount},
    Path{Name::ram_SpecifiedLineTradeSettlement, Name::ram_ApplicableTradeTax},
    Path{Name::ram_BasisAmount},
    Path{Name::ram_ApplicableTradeTax},
    Path{Name::ram_CategoryCode},
    Path{Name::ram_RateApplicablePercent},
    Path{Name::ram_TypeCode},
    Path{Name::ram_Reason},
    Path{Name::ram_ReasonCode},
    Path{Name::ram_BasisAmount},
    Path{Name::ram_CategoryTradeTax},
    Path{Name::ram_IssuerAssignedID},
    Path{Name::ram_Description},
    Path{Name::ram_Value},
    Path{Name::ram_IssuerAssignedID},
    Path{kTransaction, kSettlement, Name::ram_TaxCurrencyCode},
    Path{Name::ram_TaxPointDate},
    Path{Name::ram_DueDateTypeCode},
    Path{Name::ram_TypeCode},
    Path{Name::ram_PayeePartyCreditorFinancialAccount, Name::ram_IBANID},
    Path{Name::ram_IBANID},
    Path{Name::ram_Name},
    Path{Name::ram_ID},
    Path{Name::ram_SpecifiedTaxRegistration},
    Path{Name::ram_ID},
    Path{Name::ram_PostalTradeAddress},
    Path{kTransaction, kAgreement, Name::ram_SellerTradeParty, Name::ram_Name},
    Path{kTransaction, kAgreement, Name::ram_SellerTradeParty, Name::ram_ID},
};

bool parentIs(const DocumentNames& names, const Ancestors& ancestors, Name name) {
  return !ancestors.empty() && names.is(ancestors.back(), name);
}

// Whether any child of that name has exactly this text (a general
// comparison of the element with a string).
bool anyChildText(const DocumentNames& names, const xml::Element& parent, Name name,
                  std::string_view text) {
  for (const xml::Element child : parent.children()) {
    if (names.is(child, name) && child.text().value_or(std::string_view()) == text) return true;
  }
  return false;
}

}  // namespace

// [upper-case(ram:TypeCode) = 'VAT']
bool ciiOfVatType(const DocumentNames& names, const xml::Element& tax) {
  for (const xml::Element child : tax.children()) {
    // Upper-cased, only ASCII letters can become these.
    if (names.is(child, Name::ram_TypeCode) &&
        text::equalsIgnoringCase(child.text().value_or(std::string_view()), "VAT")) {
      return true;
    }
  }
  return false;
}

// The artefact's groups of VAT category rules go through the categories in
// this order; an element with several codes belongs to the first.
std::optional<std::string_view> ciiVatCategoryOf(const DocumentNames& names,
                                                 const xml::Element& tax) {
  static constexpr std::string_view kOrder[] = {"AE", "L", "M", "E", "G", "K", "O", "S", "Z"};
  constexpr std::size_t kNone = sizeof kOrder / sizeof kOrder[0];
  // One pass over the children: of the codes they hold, the first in the
  // order. The category rules ask this of every line's category, each.
  std::size_t first = kNone;
  for (const xml::Element child : tax.children()) {
    if (!names.is(child, Name::ram_CategoryCode)) continue;
    const std::string_view text = child.text().value_or(std::string_view());
    for (std::size_t i = 0; i < first; ++i) {
      if (kOrder[i] == text) {
        first = i;
        break;
      }
    }
  }
  if (first == kNone) return std::nullopt;
  return kOrder[first];
}

namespace {

bool ofVatType(const DocumentNames& names, const xml::Element& tax) {
  return ciiOfVatType(names, tax);
}

// A VAT breakdown of the categories 'O', 'L' and 'M' is the context of its
// category's own group, which the artefact lists before the breakdowns': the
// breakdown rules never run on it.
bool categoryGroupFirst(const DocumentNames& names, const xml::Element& tax,
                        const Ancestors& ancestors) {
  if (ancestors.size() < 2 || !names.is(ancestors[ancestors.size() - 2], kTransaction)) {
    return false;
  }
  const bool listed = anyChildText(names, tax, Name::ram_CategoryCode, "O") ||
                      anyChildText(names, tax, Name::ram_CategoryCode, "L") ||
                      anyChildText(names, tax, Name::ram_CategoryCode, "M");
  return listed && ofVatType(names, tax);
}

// A VAT breakdown's category code that its category's rules look at:
// .../ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode
// 'S' or 'Z' as written; 'E', 'G', 'AE' or 'K' of a tax of the VAT type
// whose settlement is the transaction's.
bool breakdownCategoryCode(const DocumentNames& names, const xml::Element& code,
                           const Ancestors& ancestors) {
  const std::size_t n = ancestors.size();
  if (n < 2 || !names.is(ancestors[n - 1], Name::ram_ApplicableTradeTax) ||
      !names.is(ancestors[n - 2], kSettlement)) {
    return false;
  }
  const std::string_view text = code.text().value_or(std::string_view());
  if (text == "S" || text == "Z") return true;
  if (text != "E" && text != "G" && text != "AE" && text != "K") return false;
  return n >= 3 && names.is(ancestors[n - 3], kTransaction) && ofVatType(names, ancestors[n - 1]);
}

// ram:SpecifiedTradeSettlementPaymentMeans[ram:TypeCode='30' or
// ram:TypeCode='58']
bool creditTransfer(const DocumentNames& names, const xml::Element& means) {
  return anyChildText(names, means, Name::ram_TypeCode, "30") ||
         anyChildText(names, means, Name::ram_TypeCode, "58");
}

// [ram:ChargeIndicator/udt:Indicator = value]: any indicator, cast to a
// boolean, is the value (one that is no boolean matches neither).
bool indicatorIs(const DocumentNames& names, const xml::Element& item, bool value) {
  bool found = false;
  names.each(item, Path{Name::ram_ChargeIndicator, Name::udt_Indicator},
             [&](const xml::Element& indicator) {
               if (booleanOf(indicator.text().value_or(std::string_view())) == value) found = true;
             });
  return found;
}

// A VAT category of a line, an allowance or a charge, each category's group
// in the artefact's order: the first category the element has is the one
// its rules run for.
std::optional<Context> categoryContextOf(const DocumentNames& names, const xml::Element& element,
                                         const Ancestors& ancestors) {
  const bool line = names.is(element, Name::ram_ApplicableTradeTax);
  if (line) {
    // //rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem
    // /ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax
    const std::size_t n = ancestors.size();
    if (n < 3 || !names.is(ancestors[n - 1], Name::ram_SpecifiedLineTradeSettlement) ||
        !names.is(ancestors[n - 2], Name::ram_IncludedSupplyChainTradeLineItem) ||
        !names.is(ancestors[n - 3], kTransaction)) {
      return std::nullopt;
    }
  } else if (!names.is(element, Name::ram_CategoryTradeTax) ||
             !parentIs(names, ancestors, Name::ram_SpecifiedTradeAllowanceCharge)) {
    return std::nullopt;
  }
  if (!ofVatType(names, element) || !ciiVatCategoryOf(names, element)) return std::nullopt;
  if (line) return Context::lineVatCategory;
  if (indicatorIs(names, ancestors.back(), false)) return Context::allowanceVatCategory;
  if (indicatorIs(names, ancestors.back(), true)) return Context::chargeVatCategory;
  return std::nullopt;
}

// ram:ChargeIndicator[udt:Indicator = 'false'] of a document level
// allowance or charge: the indicator's text as written.
std::optional<Context> documentAllowanceChargeOf(const DocumentNames& names,
                                                 const xml::Element& element,
                                                 const Ancestors& ancestors) {
  const std::size_t n = ancestors.size();
  if (n < 2 || !names.is(ancestors[n - 1], Name::ram_SpecifiedTradeAllowanceCharge) ||
      !names.is(ancestors[n - 2], kSettlement)) {
    return std::nullopt;
  }
  if (anyChildText(names, element, Name::udt_Indicator, "false")) {
    return Context::documentAllowance;
  }
  if (anyChildText(names, element, Name::udt_Indicator, "true")) return Context::documentCharge;
  return std::nullopt;
}

// //ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeAllowanceCharge
// /ram:ChargeIndicator[udt:Indicator = 'false'] (then 'true'): a line's
// allowance or charge, the indicator's text as written.
std::optional<Context> lineAllowanceChargeOf(const DocumentNames& names,
                                             const xml::Element& element,
                                             const Ancestors& ancestors) {
  const std::size_t n = ancestors.size();
  if (n < 2 || !names.is(ancestors[n - 1], Name::ram_SpecifiedTradeAllowanceCharge) ||
      !names.is(ancestors[n - 2], Name::ram_SpecifiedLineTradeSettlement)) {
    return std::nullopt;
  }
  if (anyChildText(names, element, Name::udt_Indicator, "false")) return Context::lineAllowance;
  if (anyChildText(names, element, Name::udt_Indicator, "true")) return Context::lineCharge;
  return std::nullopt;
}

// ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount in
// the invoice's currency.
bool inInvoiceCurrency(const DocumentNames& names, const xml::Element& amount,
                       const Ancestors& ancestors) {
  const auto currency = amount.attribute("currencyID");
  if (!currency || ancestors.empty()) return false;
  bool found = false;
  names.each(ancestors[0], Path{kTransaction, kSettlement, Name::ram_InvoiceCurrencyCode},
             [&](const xml::Element& code) {
               if (code.text().value_or(std::string_view()) == *currency) found = true;
             });
  return found;
}

class CiiBinding final : public Binding {
 public:
  const Terms& terms() const override { return kTerms; }

  // The names contextOf and categoryContextOf test the element for.
  const std::vector<Name>& contextNames() const override {
    static const std::vector<Name> names = {
        Name::rsm_CrossIndustryInvoice,
        Name::ram_DesignatedProductClassification,
        Name::ram_AdditionalReferencedDocument,
        Name::ram_ApplicableTradeSettlementFinancialCard,
        Name::ram_PayeePartyCreditorFinancialAccount,
        Name::ram_ApplicableHeaderTradeDelivery,
        Name::ram_ChargeIndicator,
        Name::ram_SpecifiedTradeSettlementHeaderMonetarySummation,
        Name::ram_IncludedSupplyChainTradeLineItem,
        Name::ram_ApplicableProductCharacteristic,
        Name::ram_SpecifiedTradeSettlementPaymentMeans,
        Name::ram_InvoiceReferencedDocument,
        Name::ram_PayeeTradeParty,
        Name::ram_SellerTradeParty,
        Name::ram_BillingSpecifiedPeriod,
        Name::ram_SellerTaxRepresentativeTradeParty,
        Name::ram_TaxTotalAmount,
        Name::ram_ApplicableTradeTax,
        Name::ram_CategoryTradeTax,
        Name::ram_CategoryCode,
        Name::ram_ID,
    };
    return names;
  }

  // In the artefact's order of rules; an element takes the first it matches.
  std::optional<Context> contextOf(const DocumentNames& names, const xml::Element& element,
                                   const Ancestors& ancestors) const override {
    if (ancestors.empty()) {
      if (names.is(element, Name::rsm_CrossIndustryInvoice)) return Context::invoice;
      return std::nullopt;
    }
    if (names.is(element, Name::ram_DesignatedProductClassification)) {
      return Context::itemClassification;
    }
    if (names.is(element, Name::ram_AdditionalReferencedDocument)) {
      return Context::additionalDocument;
    }
    if (names.is(element, Name::ram_ApplicableTradeSettlementFinancialCard)) {
      return Context::cardNumber;
    }
    if (names.is(element, Name::ram_PayeePartyCreditorFinancialAccount) &&
        parentIs(names, ancestors, Name::ram_SpecifiedTradeSettlementPaymentMeans) &&
        creditTransfer(names, ancestors.back())) {
      return Context::payeeAccount;
    }
    if (names.is(element, Name::ram_ApplicableHeaderTradeDelivery) && ancestors.size() == 2 &&
        names.is(ancestors[0], Name::rsm_CrossIndustryInvoice) &&
        names.is(ancestors[1], kTransaction)) {
      return Context::deliverToAddress;
    }
    if (names.is(element, Name::ram_ChargeIndicator)) {
      if (const auto context = documentAllowanceChargeOf(names, element, ancestors)) return context;
      return lineAllowanceChargeOf(names, element, ancestors);
    }
    if (names.is(element, Name::ram_SpecifiedTradeSettlementHeaderMonetarySummation)) {
      return Context::documentTotals;
    }
    if (names.is(element, Name::ram_IncludedSupplyChainTradeLineItem)) return Context::line;
    if (names.is(element, Name::ram_BillingSpecifiedPeriod)) {
      if (parentIs(names, ancestors, Name::ram_SpecifiedLineTradeSettlement)) {
        return Context::linePeriod;
      }
      if (parentIs(names, ancestors, kSettlement)) return Context::invoicePeriod;
      return std::nullopt;
    }
    if (names.is(element, Name::ram_ApplicableProductCharacteristic)) {
      return Context::itemAttribute;
    }
    if (names.is(element, Name::ram_SpecifiedTradeSettlementPaymentMeans)) {
      return Context::paymentMeans;
    }
    if (names.is(element, Name::ram_InvoiceReferencedDocument) && ancestors.size() == 3 &&
        names.is(ancestors[0], Name::rsm_CrossIndustryInvoice) &&
        names.is(ancestors[1], kTransaction) && names.is(ancestors[2], kSettlement)) {
      return Context::precedingInvoice;
    }
    if (names.is(element, Name::ram_PayeeTradeParty)) return Context::payee;
    if (names.is(element, Name::ram_SellerTradeParty)) return Context::seller;
    if (names.is(element, Name::ram_SellerTaxRepresentativeTradeParty)) {
      return Context::taxRepresentative;
    }
    if (names.is(element, Name::ram_TaxTotalAmount) &&
        parentIs(names, ancestors, Name::ram_SpecifiedTradeSettlementHeaderMonetarySummation) &&
        inInvoiceCurrency(names, element, ancestors)) {
      return Context::taxTotal;
    }
    if (names.is(element, Name::ram_ID) &&
        parentIs(names, ancestors, Name::ram_SpecifiedTaxRegistration) &&
        element.attribute("schemeID") == std::string_view("VA")) {
      return Context::vatIdentifier;
    }
    if (const auto category = categoryContextOf(names, element, ancestors)) return category;
    if (names.is(element, Name::ram_ApplicableTradeTax) &&
        parentIs(names, ancestors, kSettlement)) {
      return categoryGroupFirst(names, element, ancestors) ? Context::breakdownVatCategory
                                                           : Context::vatBreakdown;
    }
    if (names.is(element, Name::ram_CategoryCode) &&
        breakdownCategoryCode(names, element, ancestors)) {
      return Context::breakdownVatCategory;
    }
    return std::nullopt;
  }
};

}  // namespace

const Binding& ciiBinding() {
  static const CiiBinding binding;
  return binding;
}

}  // namespace accbridge::parser::checks
