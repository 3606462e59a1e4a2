#pragma once

// A walk over every element below the document element, in document order,
// with the elements above each one: for the rules that read the whole
// document once and need to know where each element stands.

#include <cstdint>
#include <vector>

#include "api/parser/checks/binding.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// Calls visit(element, above) for each element below `root`; `above` holds
// the elements from `root` down to the element's parent.
template <typename Visit>
void eachBelowWithAncestors(const xml::Element& root, Visit&& visit) {
  Ancestors above{root};
  std::vector<std::uint32_t> ends{root.subtreeEnd()};
  for (const xml::Element element : root.descendants()) {
    while (element.index() >= ends.back()) {
      ends.pop_back();
      above.pop_back();
    }
    visit(element, static_cast<const Ancestors&>(above));
    above.push_back(element);
    ends.push_back(element.subtreeEnd());
  }
}

// The elements from `root` down to the element's parent: from the top, into
// the one child at each level whose subtree holds the element.
inline Ancestors ancestorsOf(const xml::Element& root, const xml::Element& element) {
  Ancestors above;
  above.reserve(8);  // deeper than any invoice nests its categories
  above.push_back(root);
  xml::Element at = root;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (const xml::Element child : at.children()) {
      if (child.index() >= element.index()) break;
      if (element.index() >= child.subtreeEnd()) continue;
      above.push_back(child);
      at = child;
      deeper = true;
      break;
    }
  }
  return above;
}

}  // namespace accbridge::parser::checks
