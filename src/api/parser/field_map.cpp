/*
 * Names where each output column's value stands in a UBL or cross-industry invoice, and tells from
 * an element's namespace and local name which of these it is. documentElement and documentKind
 * sort the element into a DocumentKind; headerFieldMap and bodyFieldMap then find that kind's row
 * in kDocumentTypes through typeOf and call its builder. The builders write their paths with the
 * prefixes of namespacePrefixes, so a path with a new prefix needs an entry there too, or
 * FieldExtractor refuses the map. Nothing here changes after it is set up, and the public
 * functions can be called in any order.
 */
#include "api/parser/field_map.h"

#include <iterator>

namespace accbridge::parser {

namespace {

constexpr std::string_view kCrossIndustryInvoice =
    "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";

// The Croatian rules carry a party's OIB in its electronic address, under
// this scheme, and leave its legal entity's company ID out.
constexpr const char* kOibScheme = "9934";

// An allowance/charge block that is a charge is not a discount: the discount
// columns pass over it and take the line's first allowance.
StepTest allowancesOnly(const char* block, const char* indicator) {
  // The test applies to the step named by block and reads the indicator as a path below it. The
  // last member, the value to compare with, stays empty because this kind of test compares with
  // none.
  return {block, StepTest::Kind::notFlagged, indicator, {}};
}

// The OIB from the party's electronic address, when its company ID is empty.
Fallback oibFromEndpoint(const std::string& endpoint) {
  // The last step of the path: "cac:AccountingSupplierParty/cac:Party/cbc:EndpointID" gives
  // "cbc:EndpointID". A path without a slash is taken whole, since rfind then returns npos and
  // adding 1 wraps to 0.
  const std::string step = endpoint.substr(endpoint.rfind('/') + 1);
  // The step is cut from the same path that the fallback searches, so the test always names a step
  // the path has; FieldExtractor throws for one it does not have. An electronic address under
  // another scheme than kOibScheme fails the test and is not taken for an OIB.
  return {Fallback::When::emptyCell, endpoint,
          StepTest{step, StepTest::Kind::attributeEquals, "schemeID", kOibScheme}};
}

// "Iznos bez poreza" stands twice on purpose: rows are keyed by label, so the
// later field (the document's tax-exclusive amount) fills both columns.
FieldMap ublHeader() {
  // No root here, unlike the body maps, which name their line element. The totals such as
  // "cbc:PayableAmount" are given without their parent, so they rely on a search at any depth;
  // this also covers debit notes, whose totals stand in a differently named parent. In the
  // schema's order the totals come before the lines, so the first "cbc:LineExtensionAmount" is the
  // document's and not a line's. "Iznos bez poreza" is the 13th and the 17th field: a row keeps
  // the place of the first and the value of the second.
  return {
      std::nullopt,
      {
          {"cbc:ID", "Broj računa"},
          {"cbc:IssueDate", "Datum računa"},
          {"cbc:TaxPointDate", "Datum porezni"},
          {"cbc:DueDate", "Datum plaćanja"},
          {"cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID",
           "OIB dobavljača", std::nullopt,
           oibFromEndpoint("cac:AccountingSupplierParty/cac:Party/cbc:EndpointID")},
          {"cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:StreetName", "Ulica"},
          {"cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:PostalZone", "Pošta"},
          {"cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:CityName", "Mjesto"},
          {"cac:PaymentMeans/cac:PayeeFinancialAccount/cbc:ID", "IBAN"},
          {"cac:PaymentMeans/cbc:PaymentID", "Poziv na broj"},
          {"cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID", "OIB kupca",
           std::nullopt, oibFromEndpoint("cac:AccountingCustomerParty/cac:Party/cbc:EndpointID")},
          {"cac:TaxTotal/cbc:TaxAmount", "Ukupni iznos poreza"},
          {"cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount", "Iznos bez poreza"},
          {"cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount", "Iznos poreza"},
          {"cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent", "Stopa poreza"},
          {"cbc:LineExtensionAmount", "Neto bez poreza i rabata"},
          {"cbc:TaxExclusiveAmount", "Iznos bez poreza"},
          {"cbc:TaxInclusiveAmount", "Ukupan iznos s porezom"},
          {"cbc:AllowanceTotalAmount", "Iznos popusta"},
          {"cbc:PrepaidAmount", "Iznos avansa"},
          {"cbc:PayableAmount", "Za platiti"},
      }};
}

// Credit and debit notes name their lines and quantities after themselves.
FieldMap ublBody(const std::string& line, const std::string& quantity) {
  // All four discount columns need this same test. If one went without it, a line whose first
  // block is a charge would show the charge in that column next to an allowance's values in the
  // others.
  const StepTest allowance = allowancesOnly("cac:AllowanceCharge", "cbc:ChargeIndicator");
  // The line element is the map's root, and each match of it becomes a row. Adding "@unitCode" to
  // the quantity's path reads the attribute of that same element, as in
  // "cbc:InvoicedQuantity@unitCode".
  return {line,
          {
              {"cbc:ID", "Redni broj stavke"},
              {quantity, "Količina (broj stvari ili usluga)"},
              {quantity + "@unitCode", "Jedinica mjere u stavci količina"},
              {"cbc:LineExtensionAmount",
               "Ukupan iznos stavke računa uključujući popust, ali bez poreza"},
              {"cac:AllowanceCharge/cbc:Amount", "Iznos popusta", allowance},
              {"cac:AllowanceCharge/cbc:BaseAmount", "Osnovica za izračun", allowance},
              {"cac:AllowanceCharge/cbc:AllowanceChargeReason", "Razlog popusta", allowance},
              {"cac:AllowanceCharge/cbc:MultiplierFactorNumeric", "Postotak", allowance},
              {"cac:Item/cbc:Description", "Opis stavke"},
              {"cac:Item/cbc:Name", "Naziv"},
              {"cac:Item/cac:SellersItemIdentification/cbc:ID", "Šifra artikla (dobavljačeva)"},
              {"cac:Item/cac:ClassifiedTaxCategory/cbc:Percent", "Porezna stopa"},
              {"cac:Item/cac:ClassifiedTaxCategory/cac:TaxScheme/cbc:ID", "Porezna stavka"},
              {"cac:Price/cbc:PriceAmount", "Cijena"},
              {"cac:Price/cbc:BaseQuantity", "Osnovna količina"},
              {"cac:Price/cbc:BaseQuantity@unitCode", "Jedinica mjere u stavci osnovna količina"},
          }};
}

// The cross-industry invoice, with the UBL maps' labels in the same order, so
// that the two syntaxes give the same columns.
FieldMap crossIndustryHeader() {
  // These beginnings end in a slash so that a field adds only its remaining steps: tax +
  // "ram:BasisAmount" is
  // "ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:BasisAmount". Starting at the
  // header's own blocks matters because the lines hold "ram:ApplicableTradeTax" too and come
  // earlier in the document; a shorter path would find a line's tax first.
  const std::string agreement = "ram:ApplicableHeaderTradeAgreement/";
  const std::string seller = agreement + "ram:SellerTradeParty/";
  const std::string buyer = agreement + "ram:BuyerTradeParty/";
  const std::string settlement = "ram:ApplicableHeaderTradeSettlement/";
  const std::string tax = settlement + "ram:ApplicableTradeTax/";
  const std::string totals = settlement + "ram:SpecifiedTradeSettlementHeaderMonetarySummation/";
  // Has no beginning of its own, as it is added to both seller and buyer. Its last step,
  // "ram:URIID", is the element whose schemeID oibFromEndpoint tests.
  const std::string endpoint = "ram:URIUniversalCommunication/ram:URIID";
  // Dates carry ValueForm::cefactDate because this syntax writes them as 20240131, where UBL has
  // 2024-01-31. The document number is searched with its parent, since "ram:ID" also occurs in the
  // document context that comes before it. A field added, moved or renamed here needs the same
  // change in ublHeader, or the columns of the two syntaxes drift apart.
  return {std::nullopt,
          {
              {"rsm:ExchangedDocument/ram:ID", "Broj računa"},
              {"rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString", "Datum računa",
               std::nullopt, std::nullopt, ValueForm::cefactDate},
              {tax + "ram:TaxPointDate/udt:DateString", "Datum porezni", std::nullopt, std::nullopt,
               ValueForm::cefactDate},
              {settlement + "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime/udt:DateTimeString",
               "Datum plaćanja", std::nullopt, std::nullopt, ValueForm::cefactDate},
              {seller + "ram:SpecifiedLegalOrganization/ram:ID", "OIB dobavljača", std::nullopt,
               oibFromEndpoint(seller + endpoint)},
              {seller + "ram:PostalTradeAddress/ram:LineOne", "Ulica"},
              {seller + "ram:PostalTradeAddress/ram:PostcodeCode", "Pošta"},
              {seller + "ram:PostalTradeAddress/ram:CityName", "Mjesto"},
              {settlement + "ram:SpecifiedTradeSettlementPaymentMeans/"
                            "ram:PayeePartyCreditorFinancialAccount/ram:IBANID",
               "IBAN"},
              {settlement + "ram:PaymentReference", "Poziv na broj"},
              {buyer + "ram:SpecifiedLegalOrganization/ram:ID", "OIB kupca", std::nullopt,
               oibFromEndpoint(buyer + endpoint)},
              {totals + "ram:TaxTotalAmount", "Ukupni iznos poreza"},
              {tax + "ram:BasisAmount", "Iznos bez poreza"},
              {tax + "ram:CalculatedAmount", "Iznos poreza"},
              {tax + "ram:RateApplicablePercent", "Stopa poreza"},
              {totals + "ram:LineTotalAmount", "Neto bez poreza i rabata"},
              {totals + "ram:TaxBasisTotalAmount", "Iznos bez poreza"},
              {totals + "ram:GrandTotalAmount", "Ukupan iznos s porezom"},
              {totals + "ram:AllowanceTotalAmount", "Iznos popusta"},
              {totals + "ram:TotalPrepaidAmount", "Iznos avansa"},
              {totals + "ram:DuePayableAmount", "Za platiti"},
          }};
}

FieldMap crossIndustryBody() {
  const std::string settlement = "ram:SpecifiedLineTradeSettlement/";
  // Kept without a slash because it serves twice: as a step in the allowance paths and as the step
  // name in their test. The two must stay equal, since a test may only name a step of its field's
  // path.
  const std::string block = "ram:SpecifiedTradeAllowanceCharge";
  const std::string allowance = settlement + block + "/";
  // The indicator takes two steps here, as this syntax wraps the true or false value in an element
  // of its own.
  const StepTest allowanceOnly = allowancesOnly(block.c_str(), "ram:ChargeIndicator/udt:Indicator");
  const std::string agreement = "ram:SpecifiedLineTradeAgreement/";
  const std::string net = agreement + "ram:NetPriceProductTradePrice/";
  // The base quantity may stand on the gross price instead of the net price.
  const Fallback grossBase{Fallback::When::noElement,
                           agreement + "ram:GrossPriceProductTradePrice/ram:BasisQuantity",
                           std::nullopt};
  // A copy, because the quantity column uses grossBase as it is. With "@unitCode" added, the unit
  // falls back to the same gross price element as the quantity, so the two columns look in the
  // same places.
  Fallback grossBaseUnit = grossBase;
  grossBaseUnit.path += "@unitCode";
  const std::string quantity = "ram:SpecifiedLineTradeDelivery/ram:BilledQuantity";
  // The 16 labels match those of ublBody one by one, and a change to either list has to be made in
  // both.
  return {"ram:IncludedSupplyChainTradeLineItem",
          {
              {"ram:AssociatedDocumentLineDocument/ram:LineID", "Redni broj stavke"},
              {quantity, "Količina (broj stvari ili usluga)"},
              {quantity + "@unitCode", "Jedinica mjere u stavci količina"},
              {settlement + "ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount",
               "Ukupan iznos stavke računa uključujući popust, ali bez poreza"},
              {allowance + "ram:ActualAmount", "Iznos popusta", allowanceOnly},
              {allowance + "ram:BasisAmount", "Osnovica za izračun", allowanceOnly},
              {allowance + "ram:Reason", "Razlog popusta", allowanceOnly},
              {allowance + "ram:CalculationPercent", "Postotak", allowanceOnly},
              {"ram:SpecifiedTradeProduct/ram:Description", "Opis stavke"},
              {"ram:SpecifiedTradeProduct/ram:Name", "Naziv"},
              {"ram:SpecifiedTradeProduct/ram:SellerAssignedID", "Šifra artikla (dobavljačeva)"},
              {settlement + "ram:ApplicableTradeTax/ram:RateApplicablePercent", "Porezna stopa"},
              {settlement + "ram:ApplicableTradeTax/ram:TypeCode", "Porezna stavka"},
              {net + "ram:ChargeAmount", "Cijena"},
              {net + "ram:BasisQuantity", "Osnovna količina", std::nullopt, grossBase},
              {net + "ram:BasisQuantity@unitCode", "Jedinica mjere u stavci osnovna količina",
               std::nullopt, grossBaseUnit},
          }};
}

// Every kind of document the parser reads and its two maps. A further syntax
// is one more row.
struct DocumentType {
  DocumentKind kind;
  // Functions and not finished maps, so a map is built anew at each call and belongs to the
  // caller.
  FieldMap (*header)();
  FieldMap (*body)();
};

// The lambdas capture nothing and so convert to plain function pointers; they give ublBody the
// line and quantity names of their kind. The three UBL kinds share one header map.
const DocumentType kDocumentTypes[] = {
    {DocumentKind::invoice, ublHeader,
     [] { return ublBody("cac:InvoiceLine", "cbc:InvoicedQuantity"); }},
    {DocumentKind::creditNote, ublHeader,
     [] { return ublBody("cac:CreditNoteLine", "cbc:CreditedQuantity"); }},
    {DocumentKind::debitNote, ublHeader,
     [] { return ublBody("cac:DebitNoteLine", "cbc:DebitedQuantity"); }},
    {DocumentKind::crossIndustryInvoice, crossIndustryHeader, crossIndustryBody},
};
// Compares numbers only. Each kind must still have a row of its own, because typeOf answers with
// the invoice row for a kind it does not find.
static_assert(std::size(kDocumentTypes) == kDocumentKinds, "one row per document kind");

const DocumentType& typeOf(DocumentKind kind) {
  for (const DocumentType& type : kDocumentTypes) {
    if (type.kind == kind) return type;
  }
  // Reached only by a kind without a row, which is then read as an invoice, the first row. The
  // order of the other rows has no effect.
  return kDocumentTypes[0];
}

constexpr std::string_view kUblDocumentSpace = "urn:oasis:names:specification:ubl:schema:xsd:";
constexpr std::string_view kUblDocumentSpaceEnd = "-2";
// Only the beginning of the namespace is compared with this, so the part after it, such as
// "CrossIndustryInvoice:100", plays no role in recognising a document.
constexpr std::string_view kCefactSpace = "urn:un:unece:uncefact:data:standard:";
constexpr std::string_view kCrossIndustryName = "CrossIndustry";

// The invoices among the documents, by local name. Freight and self-billed
// invoices have an invoice's lines, a self-billed credit note a credit
// note's.
struct InvoiceName {
  std::string_view localName;
  DocumentKind kind;
};

constexpr InvoiceName kUblInvoices[] = {
    {"Invoice", DocumentKind::invoice},
    {"FreightInvoice", DocumentKind::invoice},
    {"SelfBilledInvoice", DocumentKind::invoice},
    {"CreditNote", DocumentKind::creditNote},
    {"SelfBilledCreditNote", DocumentKind::creditNote},
    {"DebitNote", DocumentKind::debitNote},
};

constexpr InvoiceName kCrossIndustryInvoices[] = {
    {"CrossIndustryInvoice", DocumentKind::crossIndustryInvoice},
};

bool startsWith(std::string_view text, std::string_view start) {
  // substr shortens the count when the text is shorter than the start, so a short text compares
  // unequal and nothing is read past its end.
  return text.substr(0, start.size()) == start;
}

// "urn:oasis:names:specification:ubl:schema:xsd:<localName>-2"
bool isUblDocumentSpace(std::string_view namespaceName, std::string_view localName) {
  // The length is compared first because the later substr calls throw when they start past the
  // end. For "Invoice" it must be 45 + 7 + 2 = 54 characters. The name has to agree with the
  // namespace, so a "CreditNote" element in the namespace of "Invoice" is not a match.
  return namespaceName.size() ==
             kUblDocumentSpace.size() + localName.size() + kUblDocumentSpaceEnd.size() &&
         startsWith(namespaceName, kUblDocumentSpace) &&
         namespaceName.substr(kUblDocumentSpace.size(), localName.size()) == localName &&
         namespaceName.substr(kUblDocumentSpace.size() + localName.size()) == kUblDocumentSpaceEnd;
}

// The array's size is deduced, so one function serves both name tables. Names are compared
// exactly, with case.
template <std::size_t N>
DocumentElement documentOf(const InvoiceName (&invoices)[N], std::string_view localName) {
  for (const InvoiceName& invoice : invoices) {
    if (invoice.localName == localName) return {invoice.kind};
  }
  // A document of the syntax, but not an invoice: a UBL "Order", for instance, comes back as a
  // DocumentElement without a kind.
  return {std::nullopt};
}

}  // namespace

const std::array<std::pair<std::string_view, std::string_view>, kNamespacePrefixes>&
namespacePrefixes() {
  // Built once, at the first call, which the language makes safe between threads; the reference
  // stays valid until the program ends. The prefixes are the field maps' own shorthand: matching
  // goes by namespace name, so a document may use other prefixes or none.
  static const std::array<std::pair<std::string_view, std::string_view>, kNamespacePrefixes>
      prefixes = {{
          {"ext", "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"},
          {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
          {"sac", "urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2"},
          {"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
          {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
          {"sig", "urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2"},
          {"rsm", kCrossIndustryInvoice},
          {"ram",
           "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"},
          {"udt", "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"},
      }};
  return prefixes;
}

std::optional<DocumentElement> documentElement(std::string_view namespaceName,
                                               std::string_view localName) {
  // An empty name is ruled out first, since the namespace with nothing between its two parts would
  // otherwise match it.
  if (!localName.empty() && isUblDocumentSpace(namespaceName, localName)) {
    return documentOf(kUblInvoices, localName);
  }
  // Both the name and the namespace must begin as expected, because other schemas of the standard,
  // such as the one behind "ram", share that beginning of the namespace.
  if (startsWith(localName, kCrossIndustryName) && startsWith(namespaceName, kCefactSpace)) {
    return documentOf(kCrossIndustryInvoices, localName);
  }
  // Not a document of either syntax, as with an envelope's own element. This differs from a result
  // that holds no kind, and decidingElement's search for a document inside an envelope rests on
  // that difference.
  return std::nullopt;
}

std::optional<DocumentKind> documentKind(std::string_view namespaceName,
                                         std::string_view localName) {
  const auto element = documentElement(namespaceName, localName);
  // Folds two cases into one: an unknown element and a known document that is no invoice both give
  // nothing. A caller that must tell them apart needs documentElement.
  return element ? element->kind : std::nullopt;
}

// Builds the whole map at every call, so a caller with many documents of one kind does better to
// keep the map, or a FieldExtractor made from it.
FieldMap headerFieldMap(DocumentKind kind) { return typeOf(kind).header(); }

FieldMap bodyFieldMap(DocumentKind kind) { return typeOf(kind).body(); }

}  // namespace accbridge::parser
