/*
 * Declares the vocabulary of element names the checks use and the lookups that find such elements
 * in a parsed document. Two macro lists expand here into the enums Space and Name, and again in
 * names.cpp into the matching strings, so a position in a list ties together enum value, spelling
 * and table entry. A DocumentNames is built for a document first; then child, first, each and
 * count walk down from a given element, deciding each step through is(). Elements passed in must
 * belong to that same document, since their index and ids mean something only there.
 */
#pragma once

// The element names the checks read, and the walks over the tree they make.
//
// Each name is an entry of one list, resolved once per document to the
// document's own name ids (a name the document never uses matches nothing),
// so that every step of a walk compares two numbers.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// The namespaces of both syntaxes.
#define ACCBRIDGE_CHECK_NAMESPACES(X)                                                          \
  X(ubl, "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2")                             \
  X(cn, "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2")                           \
  X(cac, "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2")           \
  X(cbc, "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2")               \
  X(rsm, "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100")                       \
  X(ram, "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100") \
  X(ext, "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2")           \
  X(sig, "urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2")           \
  X(hrextac, "urn:mfin.gov.hr:schema:xsd:HRExtensionAggregateComponents-1")                    \
  X(udt, "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100")

// Every element name a check reads: its namespace (above) and local name.
#define ACCBRIDGE_CHECK_NAMES(X)                          \
  X(ubl, Invoice)                                         \
  X(cn, CreditNote)                                       \
  X(cac, AccountingCustomerParty)                         \
  X(cac, AccountingSupplierParty)                         \
  X(cac, AllowanceCharge)                                 \
  X(cac, AdditionalDocumentReference)                     \
  X(cac, AdditionalItemProperty)                          \
  X(cac, Address)                                         \
  X(cac, BillingReference)                                \
  X(cac, CardAccount)                                     \
  X(cac, CommodityClassification)                         \
  X(cac, Country)                                         \
  X(cac, Delivery)                                        \
  X(cac, DeliveryLocation)                                \
  X(cac, InvoiceDocumentReference)                        \
  X(cac, InvoicePeriod)                                   \
  X(cac, CreditNoteLine)                                  \
  X(cac, ClassifiedTaxCategory)                           \
  X(cac, PartyIdentification)                             \
  X(cac, PartyName)                                       \
  X(cac, PartyTaxScheme)                                  \
  X(cac, PayeeFinancialAccount)                           \
  X(cac, PayeeParty)                                      \
  X(cac, PaymentMeans)                                    \
  X(cac, StandardItemIdentification)                      \
  X(cac, TaxRepresentativeParty)                          \
  X(cac, InvoiceLine)                                     \
  X(cac, Item)                                            \
  X(cac, Price)                                           \
  X(cac, TaxCategory)                                     \
  X(cac, TaxScheme)                                       \
  X(cac, LegalMonetaryTotal)                              \
  X(cac, Party)                                           \
  X(cac, PartyLegalEntity)                                \
  X(cac, PostalAddress)                                   \
  X(cac, TaxSubtotal)                                     \
  X(cac, TaxTotal)                                        \
  X(cbc, AllowanceChargeReason)                           \
  X(cbc, AllowanceChargeReasonCode)                       \
  X(cbc, AllowanceTotalAmount)                            \
  X(cbc, BaseAmount)                                      \
  X(cbc, CreditedQuantity)                                \
  X(cbc, InvoicedQuantity)                                \
  X(cbc, Name)                                            \
  X(cbc, Percent)                                         \
  X(cbc, PriceAmount)                                     \
  X(cbc, ChargeIndicator)                                 \
  X(cbc, ChargeTotalAmount)                               \
  X(cbc, CreditNoteTypeCode)                              \
  X(cbc, CustomizationID)                                 \
  X(cbc, DocumentCurrencyCode)                            \
  X(cbc, DescriptionCode)                                 \
  X(cbc, EndpointID)                                      \
  X(cbc, CompanyID)                                       \
  X(cbc, ItemClassificationCode)                          \
  X(cbc, PaymentMeansCode)                                \
  X(cbc, PrimaryAccountNumberID)                          \
  X(cbc, ID)                                              \
  X(cbc, TaxCurrencyCode)                                 \
  X(cbc, TaxPointDate)                                    \
  X(cbc, StartDate)                                       \
  X(cbc, EndDate)                                         \
  X(cbc, ActualDeliveryDate)                              \
  X(cbc, TaxExemptionReason)                              \
  X(cbc, Value)                                           \
  X(cbc, IdentificationCode)                              \
  X(cbc, InvoiceTypeCode)                                 \
  X(cbc, IssueDate)                                       \
  X(cbc, Amount)                                          \
  X(cbc, LineExtensionAmount)                             \
  X(cbc, PayableAmount)                                   \
  X(cbc, PayableRoundingAmount)                           \
  X(cbc, PrepaidAmount)                                   \
  X(cbc, RegistrationName)                                \
  X(cbc, TaxAmount)                                       \
  X(cbc, TaxExclusiveAmount)                              \
  X(cbc, TaxInclusiveAmount)                              \
  X(cac, DocumentReference)                               \
  X(cac, OriginCountry)                                   \
  X(cbc, BaseQuantity)                                    \
  X(cbc, DocumentTypeCode)                                \
  X(cbc, EmbeddedDocumentBinaryObject)                    \
  X(cbc, TaxExemptionReasonCode)                          \
  X(rsm, ExchangedDocument)                               \
  X(ram, ApplicableHeaderTradeDelivery)                   \
  X(ram, ApplicableTradeTax)                              \
  X(ram, AttachmentBinaryObject)                          \
  X(ram, BasisQuantity)                                   \
  X(ram, BilledQuantity)                                  \
  X(ram, CategoryCode)                                    \
  X(ram, CategoryTradeTax)                                \
  X(ram, ChargeIndicator)                                 \
  X(ram, ClassCode)                                       \
  X(ram, CountryID)                                       \
  X(ram, DueDateTypeCode)                                 \
  X(ram, ExemptionReasonCode)                             \
  X(ram, GlobalID)                                        \
  X(ram, ID)                                              \
  X(ram, InvoiceCurrencyCode)                             \
  X(ram, OriginTradeCountry)                              \
  X(ram, ReasonCode)                                      \
  X(ram, ReferenceTypeCode)                               \
  X(ram, ShipToTradeParty)                                \
  X(ram, SpecifiedTaxRegistration)                        \
  X(ram, SpecifiedTradeAllowanceCharge)                   \
  X(ram, SpecifiedTradeProduct)                           \
  X(ram, SpecifiedTradeSettlementPaymentMeans)            \
  X(ram, SubjectCode)                                     \
  X(ram, TaxCurrencyCode)                                 \
  X(ram, TaxTotalAmount)                                  \
  X(ram, TypeCode)                                        \
  X(ram, URIID)                                           \
  X(ram, URIUniversalCommunication)                       \
  X(udt, Indicator)                                       \
  X(cbc, TaxableAmount)                                   \
  X(cbc, ProfileID)                                       \
  X(cbc, IssueTime)                                       \
  X(cbc, DueDate)                                         \
  X(cbc, PaymentDueDate)                                  \
  X(cbc, Description)                                     \
  X(cac, ContractDocumentReference)                       \
  X(cac, SellerContact)                                   \
  X(cac, OrderReference)                                  \
  X(cac, OrderLineReference)                              \
  X(cac, DespatchDocumentReference)                       \
  X(cac, DespatchLineReference)                           \
  X(cac, ReceiptDocumentReference)                        \
  X(cac, ReceiptLineReference)                            \
  X(ext, UBLExtensions)                                   \
  X(ext, UBLExtension)                                    \
  X(ext, ExtensionContent)                                \
  X(sig, UBLDocumentSignatures)                           \
  X(hrextac, HRFISK20Data)                                \
  X(hrextac, HRTaxTotal)                                  \
  X(hrextac, HRTaxSubtotal)                               \
  X(hrextac, HRTaxCategory)                               \
  X(hrextac, HRLegalMonetaryTotal)                        \
  X(hrextac, OutOfScopeOfVATAmount)                       \
  X(rsm, CrossIndustryInvoice)                            \
  X(rsm, ExchangedDocumentContext)                        \
  X(rsm, SupplyChainTradeTransaction)                     \
  X(ram, GuidelineSpecifiedDocumentContextParameter)      \
  X(ram, IssueDateTime)                                   \
  X(ram, ApplicableHeaderTradeSettlement)                 \
  X(ram, ApplicableHeaderTradeAgreement)                  \
  X(ram, SellerTradeParty)                                \
  X(ram, BuyerTradeParty)                                 \
  X(ram, Name)                                            \
  X(ram, PostalTradeAddress)                              \
  X(ram, LineTotalAmount)                                 \
  X(ram, TaxBasisTotalAmount)                             \
  X(ram, GrandTotalAmount)                                \
  X(ram, DuePayableAmount)                                \
  X(ram, AllowanceTotalAmount)                            \
  X(ram, ChargeTotalAmount)                               \
  X(ram, TotalPrepaidAmount)                              \
  X(ram, RoundingAmount)                                  \
  X(ram, IncludedSupplyChainTradeLineItem)                \
  X(ram, SpecifiedTradeSettlementHeaderMonetarySummation) \
  X(ram, AssociatedDocumentLineDocument)                  \
  X(ram, LineID)                                          \
  X(ram, SpecifiedLineTradeDelivery)                      \
  X(ram, SpecifiedLineTradeSettlement)                    \
  X(ram, SpecifiedTradeSettlementLineMonetarySummation)   \
  X(ram, SpecifiedLineTradeAgreement)                     \
  X(ram, NetPriceProductTradePrice)                       \
  X(ram, GrossPriceProductTradePrice)                     \
  X(ram, ChargeAmount)                                    \
  X(ram, RateApplicablePercent)                           \
  X(ram, BasisAmount)                                     \
  X(ram, CalculatedAmount)                                \
  X(ram, TaxPointDate)                                    \
  X(ram, StartDateTime)                                   \
  X(ram, EndDateTime)                                     \
  X(ram, BillingSpecifiedPeriod)                          \
  X(ram, ExemptionReason)                                 \
  X(ram, ActualDeliverySupplyChainEvent)                  \
  X(ram, OccurrenceDateTime)                              \
  X(ram, SellerTaxRepresentativeTradeParty)               \
  X(ram, PayeePartyCreditorFinancialAccount)              \
  X(ram, IBANID)                                          \
  X(ram, ProprietaryID)                                   \
  X(ram, ApplicableTradeSettlementFinancialCard)          \
  X(ram, AdditionalReferencedDocument)                    \
  X(ram, IssuerAssignedID)                                \
  X(ram, ApplicableProductCharacteristic)                 \
  X(ram, Description)                                     \
  X(ram, Value)                                           \
  X(ram, InvoiceReferencedDocument)                       \
  X(ram, DesignatedProductClassification)                 \
  X(ram, ActualAmount)                                    \
  X(ram, Reason)                                          \
  X(ram, PayeeTradeParty)                                 \
  X(ram, IncludedNote)                                    \
  X(ram, AppliedTradeAllowanceCharge)                     \
  X(ram, SellerAssignedID)                                \
  X(ram, Information)                                     \
  X(ram, PaymentReference)                                \
  X(ram, FormattedIssueDateTime)                          \
  X(ram, SpecifiedLegalOrganization)                      \
  X(udt, DateTimeString)                                  \
  X(cac, AddressLine)                                     \
  X(cac, DeliveryParty)                                   \
  X(cac, PaymentMandate)                                  \
  X(cbc, DocumentDescription)                             \
  X(cbc, LineID)                                          \
  X(cbc, Note)                                            \
  X(cbc, PaymentID)

// The value of an enumerator is its row in the namespace list: ubl is 0, cac is 2, udt is 9, and
// count comes out as 10. It indexes both the URI table in names.cpp and the resolved ids in
// spaces_, which are sized by count, so a new row in the list extends all of them together.
enum class Space : std::uint8_t {
#define ACCBRIDGE_ENUM_SPACE(prefix, uri) prefix,
  ACCBRIDGE_CHECK_NAMESPACES(ACCBRIDGE_ENUM_SPACE)
#undef ACCBRIDGE_ENUM_SPACE
      count
};

// Each row of the name list becomes prefix_Local, such as cbc_ID and ram_ID, which keeps equal
// local names of different namespaces apart. The values run from 0 (ubl_Invoice) in list order and
// are what nameAt_ stores per element. A row's prefix has to be one of the Space enumerators,
// because names.cpp builds Space::prefix from it. Listing the same pair twice would declare one
// enumerator twice and fail to compile.
enum class Name : std::uint16_t {
#define ACCBRIDGE_ENUM_NAME(space, local) space##_##local,
  ACCBRIDGE_CHECK_NAMES(ACCBRIDGE_ENUM_NAME)
#undef ACCBRIDGE_ENUM_NAME
      count
};

// A walk through children, one name per step.
struct Path {
  // The most steps a path can hold, which also bounds how deep the recursive walks go, however
  // deeply the document itself is nested.
  static constexpr std::size_t kLongest = 6;
  // Takes the steps from the outermost to the innermost, and the starting element is not one of
  // them: from an invoice line, {cac_Item, cbc_Name} reaches the names of its items. The list may
  // have six names at most; in a constexpr Path a seventh indexes past the array and is rejected
  // by the compiler.
  constexpr Path(std::initializer_list<Name> names) {
    for (const Name name : names) steps[length++] = name;
  }
  // Entries past length are zero, which is the valid name ubl_Invoice and not a marker for "no
  // step". A walk must therefore stop by length and never by looking at the entry.
  std::array<Name, kLongest> steps{};
  // Counts the names stored so far and serves as the write position in the constructor. Zero means
  // an empty path, which reaches the starting element itself. It has to keep its initializer here,
  // as the constructor increments it without setting it first.
  std::size_t length = 0;
};

// A few names, as a table's row lists the elements it applies to.
struct NameList {
  // Room for the names of one row. The storage is a fixed array inside the object, so a constexpr
  // table of such rows needs no allocation.
  static constexpr std::size_t kLongest = 16;
  // Copies the names in the order given and keeps duplicates. As with Path, the caller stays
  // within the limit, here sixteen.
  constexpr NameList(std::initializer_list<Name> list) {
    for (const Name name : list) names[length++] = name;
  }
  // With begin and end a range-based for loop visits the names directly. An empty list gives two
  // equal pointers, hence no turn of the loop.
  const Name* begin() const { return names.data(); }
  // Stops at length, not at the end of the array, because the unused tail reads as ubl_Invoice and
  // would otherwise look like a listed name.
  const Name* end() const { return names.data() + length; }
  std::array<Name, kLongest> names{};
  std::size_t length = 0;
};

// The list resolved for one document.
class DocumentNames {
 public:
  // Does the whole resolution at once and keeps only ids and the per-element table, not the
  // document. The table has as many entries as the document has elements at this moment, so it
  // describes the tree as it stands now.
  explicit DocumentNames(const xml::Document& document);

  // Compares namespace and local name in one step, since the table entry was set only where both
  // matched. An element outside the list holds kNoName, which equals no enumerator, so the answer
  // is false for every name. The index is not checked, which is why the element must come from the
  // document this object was built for.
  bool is(const xml::Element& element, Name name) const {
    return nameAt_[element.index()] == static_cast<std::uint16_t>(name);
  }
  // Which name of the list the element has, if any: found once per element
  // when the document's names are resolved, so that the walks, which ask it
  // of the same elements again and again, look in a table.
  std::optional<Name> nameOf(const xml::Element& element) const {
    // The marker has to be tested before the cast: 0xFFFF is no enumerator, and turned into a Name
    // it could not be used as an index into a table of names.
    const std::uint16_t name = nameAt_[element.index()];
    if (name == kNoName) return std::nullopt;
    return static_cast<Name>(name);
  }

  // The first child of that name.
  std::optional<xml::Element> child(const xml::Element& parent, Name name) const;
  // The first element the path reaches, each step through the first child
  // that leads on: as a path expression's first match in document order.
  std::optional<xml::Element> first(const xml::Element& from, const Path& path) const;
  // Calls `visit` for each element the path reaches, in document order.
  template <typename Visit>
  void each(const xml::Element& from, const Path& path, Visit&& visit) const {
    // The callable is passed down as an lvalue and not forwarded, because it may be called many
    // times and must keep its state between calls, for instance a running sum. Its return value is
    // ignored, so a visitor cannot end the walk early; first does stop at its match.
    eachFrom(from, path, 0, visit);
  }
  // How many children of that name.
  std::size_t count(const xml::Element& parent, Name name) const;
  // Whether the element is in that namespace.
  bool in(const xml::Element& element, Space space) const {
    // Empty when the document does not use the namespace at all; then no element can be in it and
    // the test below ends at false without reading the id. This asks the element's own namespace
    // id and not nameAt_, so it also holds for elements whose local name is missing from the list.
    const auto& id = spaces_[static_cast<std::size_t>(space)];
    return id && element.namespaceId() == *id;
  }

 private:
  // Returns true once the whole path is matched and writes found only then. On false the caller
  // goes on with the next sibling, so a branch that matches the first steps but lacks a later one
  // is abandoned without leaving a result behind.
  bool firstFrom(const xml::Element& from, const Path& path, std::size_t step,
                 std::optional<xml::Element>& found) const;
  template <typename Visit>
  void eachFrom(const xml::Element& from, const Path& path, std::size_t step, Visit& visit) const {
    // All steps are used up, so this element is a match. The test comes before steps[step] is
    // read, and its second half keeps that index within the array. An empty path gets here at once
    // and visits the starting element.
    if (step >= path.length || step >= Path::kLongest) {
      visit(from);
      return;
    }
    // Finishes everything below one matching child before turning to the next, which gives
    // document order. For {cac_TaxTotal, cac_TaxSubtotal} with two totals holding 2 and 1
    // subtotals, the visitor sees both of the first total and then the one of the second: three
    // calls.
    for (const xml::Element child : from.children()) {
      if (is(child, path.steps[step])) eachFrom(child, path, step + 1, visit);
    }
  }

  // Marks an element that has no name of the list, and in the constructor also the end of a chain
  // of names sharing a local name.
  static constexpr std::uint16_t kNoName = 0xFFFF;
  // Names are stored as 16-bit numbers next to the marker. Keeping count below 0xFFFF ensures that
  // no listed name can take the marker's value, which would make a real match read as "no name".
  static_assert(static_cast<std::size_t>(Name::count) < kNoName, "too many names for the table");

  // Indexed by Space. An empty entry means the namespace's URI was not found among the document's
  // names, which is different from any id, 0 included; that is why these are optionals and not
  // plain ids.
  std::array<std::optional<xml::NameId>, static_cast<std::size_t>(Space::count)> spaces_{};
  // By element index, the element's name of the list, or kNoName.
  std::vector<std::uint16_t> nameAt_;
};

// Whether the text, white space collapsed, is empty: normalize-space(x) = ''.
bool blank(std::optional<std::string_view> text);

}  // namespace accbridge::parser::checks
