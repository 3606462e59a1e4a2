#pragma once

// Where a check found a fault, written as a path from the document element:
// each step with the prefix the document wrote the element with (none for
// the default namespace) and, when its parent has more than one child
// element of the same namespace and local name, its 1-based position among
// them: /Invoice/cac:InvoiceLine[2]/cac:Item.
//
// The tree keeps no parent links; the path is found by walking down from
// the document element to the subtree that holds the element. Only paid for
// a fault.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// The paths of one document's faults. Each parent's children are placed
// once, when a path first goes through it, so that a document of many
// lines, each with its faults, costs a pass over the lines and not a pass
// per fault.
class Locations {
 public:
  explicit Locations(const xml::Document& document) : document_(document) {}
  std::string of(const xml::Element& element);

 private:
  struct Child {
    std::uint32_t index;
    std::uint32_t subtreeEnd;
    int position;  // among the children of its name, from 1
    int sameName;  // how many children have its name
  };
  const std::vector<Child>& childrenOf(const xml::Element& parent);

  const xml::Document& document_;
  std::unordered_map<std::uint32_t, std::vector<Child>> children_;
};

std::string locationOf(const xml::Document& document, const xml::Element& element);

// The path of an attribute of `element`: the element's path and "/@name",
// prefixed as the document writes it when the attribute has a prefix.
std::string locationOfAttribute(const xml::Document& document, const xml::Element& element,
                                std::string_view qualifiedName);

}  // namespace accbridge::parser::checks
