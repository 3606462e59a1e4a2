#pragma once

// Where a check found a fault, written as a path from the document element:
// each step with the prefix the document wrote the element with (none for
// the default namespace) and, when its parent has more than one child
// element of the same namespace and local name, its 1-based position among
// them: /Invoice/cac:InvoiceLine[2]/cac:Item.
//
// The tree keeps no parent links; the path is found by walking down from
// the document element to the subtree that holds the element. That costs a
// pass over the children of each ancestor, and is only paid for a fault.

#include <string>
#include <string_view>

#include "xml/xml_document.h"

namespace accbridge::parser::checks {

std::string locationOf(const xml::Document& document, const xml::Element& element);

// The path of an attribute of `element`: the element's path and "/@name",
// prefixed as the document writes it when the attribute has a prefix.
std::string locationOfAttribute(const xml::Document& document, const xml::Element& element,
                                std::string_view qualifiedName);

}  // namespace accbridge::parser::checks
