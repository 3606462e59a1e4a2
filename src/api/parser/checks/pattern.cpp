/*
 * Gives patterns that name no contexts one shared answer, built on first use, admitting every
 * element.
 */
#include "api/parser/checks/pattern.h"

namespace accbridge::parser::checks {

const Starts& Pattern::starts() const {
  static const Starts every{{}, true};
  return every;
}

}  // namespace accbridge::parser::checks
