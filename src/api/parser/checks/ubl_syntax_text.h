#pragma once

// The descriptions of the UBL syntax rules' faults, in the project's words.

#include <cstddef>
#include <string>
#include <string_view>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// An element or attribute (a path, as the rule names it) that should not
// be there (a warning) or must not be (an error).
std::string shouldNotInclude(std::string_view path, Level level);
// Something allowed at most `most` times that is there `found` times.
std::string tooMany(std::string_view what, std::size_t most, std::size_t found);

// upper-case(text) = expected, for an expected value in ASCII capitals: the
// text as written, untrimmed.
bool upperCaseIs(std::string_view text, std::string_view expected);

}  // namespace accbridge::parser::checks
