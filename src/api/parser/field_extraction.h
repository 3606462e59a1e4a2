#pragma once

// Turns a parsed invoice into rows by a field map.
//
// A field path is matched against namespace names and local names. Searching
// "at any depth" below an element takes as first-step candidates every
// element inside it, in document order; searching "from" an element takes its
// children only. Every further step goes to children, in order. A field takes
// its first match; a map's root takes all of them.

#include <forward_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/parser/field_map.h"
#include "xml/xml_document.h"

namespace accbridge::parser {

// A row holds each label once. Its values are views into the document, which
// must outlive them, or into the rows' own rewritten texts: a text, or nothing
// (an element without text).
using RowValues = std::vector<std::optional<std::string_view>>;

struct ExtractedRows {
  // The map's labels without repeats, in the order they first appear; each
  // row has one value per label, in this order.
  std::vector<std::string> labels;
  std::vector<RowValues> rows;
  // Values written otherwise than the document has them (dates). A list keeps
  // its strings in place as it grows and when it is moved, and costs nothing
  // while empty.
  std::forward_list<std::string> rewritten;
};

// A field map made ready for reading documents: its paths split into steps
// and its labels given their places once, so that each document only looks up
// the few names the map uses. Safe to use from several threads at once.
class FieldExtractor {
 public:
  // Throws std::runtime_error for a field path that cannot be read (an
  // unknown prefix, a step without a prefix, a test of a step the path does
  // not have).
  explicit FieldExtractor(const FieldMap& map);
  ~FieldExtractor();
  FieldExtractor(FieldExtractor&&) noexcept;
  FieldExtractor& operator=(FieldExtractor&&) noexcept;

  // The rows that the map describes, in document order. A field whose label
  // an earlier field already has replaces that field's value. Values: the
  // element's text (nothing when it has none), an attribute's value, or the
  // empty text when nothing matches; a field's test and fallback and its form
  // as the map gives them.
  ExtractedRows extract(const xml::Document& document) const;
  // The same with everything looked for below `top`, an element of the
  // document, rather than below the document element.
  ExtractedRows extract(const xml::Document& document, const xml::Element& top) const;

 private:
  struct Plan;
  struct Resolved;
  std::unique_ptr<const Plan> plan_;
};

// The same for one document: FieldExtractor(map).extract(document).
ExtractedRows extractRows(const FieldMap& map, const xml::Document& document);
ExtractedRows extractRows(const FieldMap& map, const xml::Document& document,
                          const xml::Element& top);

// The element an invoice is read from and what it is.
struct DecidingElement {
  xml::Element element;
  std::optional<DocumentKind> kind;  // nothing: a document that is not an invoice
};

// The document element when it is a document of either syntax; else, for an
// envelope, the first such document below it in document order, extension
// blocks left out. A file without one is read from its document element as an
// invoice.
DecidingElement decidingElement(const xml::Document& document);

// The column list: the labels of the fields in map order, repeats included.
std::vector<std::string> columnLabels(const FieldMap& map);

}  // namespace accbridge::parser
