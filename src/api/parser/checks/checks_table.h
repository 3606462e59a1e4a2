#pragma once

// The invoice checks as a table: checks.csv, one record per broken rule at
// each place it breaks, errors first, then warnings; within a level in
// document order of the places, then in the order of the rules.

#include <string>
#include <vector>

#include "api/parser/field_extraction.h"
#include "api/parser/field_map.h"
#include "xml/xml_document.h"

namespace accbridge::parser {

const std::vector<std::string>& checksColumns();

// The checks that apply to the document, which the parser has recognised as
// an invoice of `kind`, run on the tree the tables are read from.
ExtractedRows checkRows(const xml::Document& document, DocumentKind kind);

}  // namespace accbridge::parser
