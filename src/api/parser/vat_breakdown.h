#pragma once

// vat.csv: the invoice's VAT breakdown, one record per rate and category, as
// the book of received invoices needs it (header.csv keeps only the first).

#include <string>
#include <vector>

#include "api/parser/field_extraction.h"
#include "api/parser/field_map.h"
#include "xml/xml_document.h"

namespace accbridge::parser {

// The column labels, in order.
const std::vector<std::string>& vatColumns();

// One row per breakdown of the invoice read from `invoice` (its deciding
// element), in document order. UBL: each cac:TaxSubtotal of each cac:TaxTotal
// child of the invoice; CII: each ram:ApplicableTradeTax of the header
// settlement. The values view the document.
ExtractedRows vatRows(const xml::Element& invoice, DocumentKind kind);

}  // namespace accbridge::parser
