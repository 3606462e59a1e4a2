#pragma once

// Turns a parsed invoice into rows by a field map.
//
// A field path is matched against namespace names and local names. Searching
// "at any depth" below an element takes as first-step candidates every
// element inside it, in document order; searching "from" an element takes its
// children only. Every further step goes to children, in order. A field takes
// its first match; a map's root takes all of them.

#include <string>
#include <vector>

#include "api/parser/field_map.h"
#include "api/utils/csv_table_writer.h"
#include "xml/xml_document.h"

namespace accbridge::parser {

// The rows that the map describes, in document order. A row holds each label
// once; a later field with a label already present replaces its value. Values:
// the element's text (nothing when it has none), an attribute's value, or the
// empty text when nothing matches. Throws std::runtime_error for a field path
// that cannot be read (an unknown prefix, an empty step).
std::vector<TextRow> extractRows(const FieldMap& map, const xml::Document& document);

// The column list: the labels of the fields in map order, repeats included.
std::vector<std::string> columnLabels(const FieldMap& map);

}  // namespace accbridge::parser
