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

// The invoice-level fields, one row per document.
FieldMap headerFieldMap();
// The fields of each invoice line, one row per cac:InvoiceLine.
FieldMap bodyFieldMap();

}  // namespace accbridge::parser
