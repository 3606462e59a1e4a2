#pragma once

// How many elements (or attributes) each path of a syntax rule group reaches
// below a context, found by one look at each child: the rules' paths are
// indexed by the local name they start with, and a child's name is looked
// up once whatever the number of rules.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/parser/checks/cii_syntax_generated.h"
#include "api/parser/checks/names.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks::cii_syntax {

// How many elements (or attributes) each of a group's paths reaches, and
// which paths reach any: only their rules, and those that break on nothing
// found, need a look.
struct Tally {
  std::array<std::uint32_t, 256> counts;
  std::array<std::uint8_t, 256> reached;
  std::size_t reachedCount = 0;

  void add(std::uint8_t path) {
    if (counts[path]++ == 0) reached[reachedCount++] = path;
  }
};

// Counts the group's paths below the context element.
void countPaths(const DocumentNames& names, std::size_t group, const xml::Element& node,
                Tally& tally);

// Whether every rule of the group forbids an attribute of the context's own
// (a quantity's unit included, which its context looks at itself).
bool attributesOnly(std::size_t group);
// Whether the context element has any of the attributes its group's rules
// forbid.
bool anyOwnAttribute(std::size_t group, const xml::Element& element);
// The group's rules that may break when nothing is found.
const std::vector<std::uint8_t>& rulesAlways(std::size_t group);
// The group's other rules that count the path: they keep while it reaches
// nothing.
const std::vector<std::uint8_t>& rulesOf(std::size_t group, std::size_t path);

}  // namespace accbridge::parser::checks::cii_syntax
