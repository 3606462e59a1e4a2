/*
 * Turns the tax breakdowns of one parsed invoice into rows of text values, with one table of
 * element paths for each of the two document syntaxes. vatRows picks the table by document kind,
 * finds the breakdown elements and the invoice currency, and has rowOf read each breakdown into a
 * row that lines up with vatColumns.
 */
#include "api/parser/vat_breakdown.h"

#include "api/parser/child_path.h"

namespace accbridge::parser {

namespace {

// Where each column is read, below one breakdown.
struct VatPaths {
  const char* category;
  const char* rate;
  const char* base;
  const char* amount;
  const char* exemptionCode;
  const char* exemptionReason;
};

constexpr VatPaths kUbl = {
    "cac:TaxCategory/cbc:ID",
    "cac:TaxCategory/cbc:Percent",
    "cbc:TaxableAmount",
    "cbc:TaxAmount",
    "cac:TaxCategory/cbc:TaxExemptionReasonCode",
    "cac:TaxCategory/cbc:TaxExemptionReason",
};

constexpr VatPaths kCrossIndustry = {
    "ram:CategoryCode",     "ram:RateApplicablePercent", "ram:BasisAmount",
    "ram:CalculatedAmount", "ram:ExemptionReasonCode",   "ram:ExemptionReason",
};

RowValues rowOf(const xml::Element& breakdown, const VatPaths& paths,
                std::optional<std::string_view> currency) {
  // Keep this order the same as in vatColumns(): prepareCsv finds a column's position by its label
  // and reads the row at that position, so a swapped entry would land under the wrong heading
  // without an error.
  return {
      textAt(breakdown, paths.category),
      textAt(breakdown, paths.rate),
      textAt(breakdown, paths.base),
      textAt(breakdown, paths.amount),
      textAt(breakdown, paths.exemptionCode),
      textAt(breakdown, paths.exemptionReason),
      currency,
  };
}

}  // namespace

const std::vector<std::string>& vatColumns() {
  static const std::vector<std::string> columns = {
      "Kategorija PDV-a",   "Stopa",  "Osnovica", "Iznos PDV-a", "Šifra razloga oslobođenja",
      "Razlog oslobođenja", "Valuta",
  };
  return columns;
}

ExtractedRows vatRows(const xml::Element& invoice, DocumentKind kind) {
  ExtractedRows extracted;
  extracted.labels = vatColumns();
  if (kind == DocumentKind::crossIndustryInvoice) {
    const auto settlement = firstChildAt(
        invoice, "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement");
    // The labels are already set, so an invoice without a settlement still gives a table, holding
    // just the label record.
    if (!settlement) return extracted;
    const auto currency = textAt(*settlement, "ram:InvoiceCurrencyCode");
    for (const xml::Element& tax : allChildrenAt(*settlement, "ram:ApplicableTradeTax")) {
      extracted.rows.push_back(rowOf(tax, kCrossIndustry, currency));
    }
    return extracted;
  }
  // Any kind other than crossIndustryInvoice is read with the UBL paths.
  const auto currency = textAt(invoice, "cbc:DocumentCurrencyCode");
  for (const xml::Element& subtotal : allChildrenAt(invoice, "cac:TaxTotal/cac:TaxSubtotal")) {
    extracted.rows.push_back(rowOf(subtotal, kUbl, currency));
  }
  return extracted;
}

}  // namespace accbridge::parser
