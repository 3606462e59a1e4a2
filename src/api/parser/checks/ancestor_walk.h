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

}  // namespace accbridge::parser::checks
