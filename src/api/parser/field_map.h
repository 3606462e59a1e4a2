#pragma once

// What the parser extracts from an invoice: a field map names the element
// paths to read and the column label each value goes under.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace accbridge::parser {

struct Field {
  std::string path;   // steps "prefix:LocalName" joined by "/", optionally "@attribute"
  std::string label;  // the column label; two fields may share one
};

struct FieldMap {
  // With a root, one row per element found at that path; without, one row for
  // the whole document.
  std::optional<std::string> root;
  std::vector<Field> fields;
};

// The fixed prefixes of field paths and the namespace names they stand for.
// Only namespace names decide a match; a document's own prefixes do not.
const std::vector<std::pair<std::string_view, std::string_view>>& namespacePrefixes();

// What a document's lines are called. Credit and debit notes name their
// lines and quantities after themselves; every other document element,
// whatever it is, is read as an invoice.
enum class DocumentKind { invoice, creditNote, debitNote };

// The kind of a document by its document element's namespace name and local
// name: a CreditNote or DebitNote counts only in its own UBL namespace.
DocumentKind documentKind(std::string_view namespaceName, std::string_view localName);

// The invoice-level fields, one row per document.
FieldMap headerFieldMap();
// The fields of each line, one row per cac:InvoiceLine, cac:CreditNoteLine or
// cac:DebitNoteLine; the columns are the same for every kind, the quantity
// being read from the kind's own element.
FieldMap bodyFieldMap(DocumentKind kind = DocumentKind::invoice);

}  // namespace accbridge::parser
