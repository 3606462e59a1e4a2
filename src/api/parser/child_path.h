#pragma once

// Walks an invoice by element paths that go through children only
// ("cac:TaxCategory/cbc:ID"), with the field maps' fixed prefixes: for the
// tables read from one known place of the invoice rather than searched for.

#include <optional>
#include <string_view>
#include <vector>

#include "xml/xml_document.h"

namespace accbridge::parser {

// The first element that the path reaches from `from`, each step taking the
// first child of its name.
std::optional<xml::Element> firstChildAt(const xml::Element& from, std::string_view path);

// Every element that the path reaches from `from` through all children of
// each step's name, in document order.
std::vector<xml::Element> allChildrenAt(const xml::Element& from, std::string_view path);

// The text of the first element at the path: the empty text when there is no
// such element, nothing when it has no text (both an empty CSV field).
std::optional<std::string_view> textAt(const xml::Element& from, std::string_view path);

// The value of the attribute when the element has it, nothing otherwise.
std::optional<std::string_view> attributeOf(const std::optional<xml::Element>& element,
                                            std::string_view name);

}  // namespace accbridge::parser
