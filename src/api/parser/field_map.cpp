#include "api/parser/field_map.h"

namespace accbridge::parser {

const std::vector<std::pair<std::string_view, std::string_view>>& namespacePrefixes() {
  static const std::vector<std::pair<std::string_view, std::string_view>> prefixes = {
      {"ext", "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"},
      {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
      {"sac", "urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2"},
      {"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
      {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
      {"sig", "urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2"},
  };
  return prefixes;
}

// "Iznos bez poreza" stands twice on purpose: rows are keyed by label, so the
// later field (the document's tax-exclusive amount) fills both columns.
FieldMap headerFieldMap() {
  return {
      std::nullopt,
      {
          {"cbc:ID", "Broj računa"},
          {"cbc:IssueDate", "Datum računa"},
          {"cbc:TaxPointDate", "Datum porezni"},
          {"cbc:DueDate", "Datum plaćanja"},
          {"cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID",
           "OIB dobavljača"},
          {"cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:StreetName", "Ulica"},
          {"cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:PostalZone", "Pošta"},
          {"cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:CityName", "Mjesto"},
          {"cac:PaymentMeans/cac:PayeeFinancialAccount/cbc:ID", "IBAN"},
          {"cac:PaymentMeans/cbc:PaymentID", "Poziv na broj"},
          {"cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID", "OIB kupca"},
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

DocumentKind documentKind(std::string_view namespaceName, std::string_view localName) {
  constexpr std::string_view kSchema = "urn:oasis:names:specification:ubl:schema:xsd:";
  if (namespaceName.substr(0, kSchema.size()) != kSchema) return DocumentKind::invoice;
  const std::string_view schema = namespaceName.substr(kSchema.size());
  if (localName == "CreditNote" && schema == "CreditNote-2") return DocumentKind::creditNote;
  if (localName == "DebitNote" && schema == "DebitNote-2") return DocumentKind::debitNote;
  return DocumentKind::invoice;
}

FieldMap bodyFieldMap(DocumentKind kind) {
  struct Lines {
    const char* line;
    const char* quantity;
  };
  const Lines lines =
      kind == DocumentKind::creditNote  ? Lines{"cac:CreditNoteLine", "cbc:CreditedQuantity"}
      : kind == DocumentKind::debitNote ? Lines{"cac:DebitNoteLine", "cbc:DebitedQuantity"}
                                        : Lines{"cac:InvoiceLine", "cbc:InvoicedQuantity"};
  const std::string quantity = lines.quantity;
  return {std::string(lines.line),
          {
              {"cbc:ID", "Redni broj stavke"},
              {quantity, "Količina (broj stvari ili usluga)"},
              {quantity + "@unitCode", "Jedinica mjere u stavci količina"},
              {"cbc:LineExtensionAmount",
               "Ukupan iznos stavke računa uključujući popust, ali bez poreza"},
              {"cac:AllowanceCharge/cbc:Amount", "Iznos popusta"},
              {"cac:AllowanceCharge/cbc:BaseAmount", "Osnovica za izračun"},
              {"cac:AllowanceCharge/cbc:AllowanceChargeReason", "Razlog popusta"},
              {"cac:AllowanceCharge/cbc:MultiplierFactorNumeric", "Postotak"},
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

}  // namespace accbridge::parser
