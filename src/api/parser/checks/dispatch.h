#pragma once

// Which patterns the walk asks about an element: those that listed its name
// among the names that can start one of their groups or an ending of it, and
// those that look at every element. A look or two in tables made for the
// document, however many patterns run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/parser/checks/names.h"
#include "api/parser/checks/pattern.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// The patterns of one run, as bits by their place in the list.
using PatternMask = std::uint64_t;

class Dispatch {
 public:
  // Throws std::logic_error for more patterns than a mask has bits.
  Dispatch(const std::vector<const Pattern*>& patterns, const xml::Document& document);

  PatternMask patternsFor(const DocumentNames& names, const xml::Element& element) const {
    PatternMask asked = every_;
    if (const std::optional<Name> name = names.nameOf(element)) {
      asked |= byName_[static_cast<std::size_t>(*name)];
    }
    if (!byEnding_.empty()) asked |= byEnding_[element.localNameId()];
    return asked;
  }

 private:
  PatternMask every_ = 0;
  std::array<PatternMask, static_cast<std::size_t>(Name::count)> byName_{};
  // By the document's name id, the patterns with an ending the name has;
  // empty when no pattern lists an ending.
  std::vector<PatternMask> byEnding_;
};

// The place of the lowest bit set in a mask that is not 0.
inline std::size_t lowestPattern(PatternMask mask) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<std::size_t>(__builtin_ctzll(mask));
#else
  std::size_t place = 0;
  for (; (mask & 1U) == 0; mask >>= 1) ++place;
  return place;
#endif
}

}  // namespace accbridge::parser::checks
