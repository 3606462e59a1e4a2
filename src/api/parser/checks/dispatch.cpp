/*
 * Gives each pattern the bit of its place in the list and sets it in the tables that patternsFor
 * joins; endings are matched against the document's names here, so patternsFor compares none.
 */
#include "api/parser/checks/dispatch.h"

#include <stdexcept>

namespace accbridge::parser::checks {

Dispatch::Dispatch(const std::vector<const Pattern*>& patterns, const xml::Document& document) {
  // A shift by 64 or more below would be undefined.
  if (patterns.size() > sizeof(PatternMask) * 8) {
    throw std::logic_error("more patterns than the walk can tell apart");
  }
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    const PatternMask bit = PatternMask{1} << p;
    const Starts& starts = patterns[p]->starts();
    if (starts.everyElement) every_ |= bit;
    for (const Name name : starts.names) byName_[static_cast<std::size_t>(name)] |= bit;
    if (starts.endings.empty()) continue;
    // Resizing to the same count again keeps the bits that earlier patterns set.
    byEnding_.resize(document.nameCount(), 0);
    for (xml::NameId id = 0; id < document.nameCount(); ++id) {
      const std::string_view name = document.name(id);
      for (const std::string_view ending : starts.endings) {
        if (name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending) {
          byEnding_[id] |= bit;
        }
      }
    }
  }
}

}  // namespace accbridge::parser::checks
