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

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// The paths of one document's faults. A step through a parent of a few
// children looks at them again for each path; a parent of many children has
// them placed once, when a path first goes through it, so that a document of
// many lines, each with its faults, costs a pass over the lines and not a
// pass per fault.
class Locations {
 public:
  explicit Locations(const xml::Document& document) : document_(document) {}
  // The element's path; valid until the next call.
  const std::string& of(const xml::Element& element);

 private:
  struct Child {
    std::uint32_t index;
    std::uint32_t subtreeEnd;
    int position;  // among the children of its name, from 1
    int sameName;  // how many children have its name
  };
  // Up to this many children are looked at again rather than placed.
  static constexpr std::size_t kFewChildren = 8;
  static bool fewChildren(const xml::Element& parent);
  // The child of `parent` whose subtree holds `target`; nothing when none
  // does.
  std::optional<Child> holderOf(const xml::Element& parent, std::uint32_t target);
  std::optional<Child> holderAmongFew(const xml::Element& parent, std::uint32_t target) const;
  const std::vector<Child>& childrenOf(const xml::Element& parent);

  // An element on the last path made, and the length of the path up to it.
  struct Step {
    std::uint32_t index;
    std::uint32_t subtreeEnd;
    std::size_t length;
  };

  const xml::Document& document_;
  // The last path and its steps: faults come in document order, so the next
  // path mostly shares all but its last steps with it.
  std::string path_;
  std::vector<Step> steps_;
  std::unordered_map<std::uint32_t, std::vector<Child>> children_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> names_;  // scratch of childrenOf
};

std::string locationOf(const xml::Document& document, const xml::Element& element);

// The path of an attribute of `element`: the element's path and "/@name",
// prefixed as the document writes it when the attribute has a prefix.
std::string locationOfAttribute(const xml::Document& document, const xml::Element& element,
                                std::string_view qualifiedName);

}  // namespace accbridge::parser::checks
