#pragma once

// Which patterns the walk asks about an element: those that listed its name
// among the names that can start one of their groups, and those that look at
// every element. One look in a table by the element's name, however many
// patterns run.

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
  explicit Dispatch(const std::vector<const Pattern*>& patterns);

  PatternMask patternsFor(const DocumentNames& names, const xml::Element& element) const {
    const std::optional<Name> name = names.nameOf(element);
    return name ? every_ | byName_[static_cast<std::size_t>(*name)] : every_;
  }

 private:
  PatternMask every_ = 0;
  std::array<PatternMask, static_cast<std::size_t>(Name::count)> byName_{};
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
