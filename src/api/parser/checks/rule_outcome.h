#pragma once

// How a rule's check ends: kept, or broken with a record's description.

#include <cstring>
#include <string>
#include <string_view>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// Runs `check(why)`, which keeps (true) or breaks and may add to `why` what
// it found; `why` is emptied first, so that one string serves every rule of
// a run. A value the check cannot read (NotANumber) breaks the rule, naming
// the value.
template <typename Check>
bool keptOrWhy(Check&& check, std::string& why) {
  why.clear();
  try {
    return check(why);
  } catch (const NotANumber& error) {
    why = error.what();
    return false;
  }
}

// A broken rule's description: its own words, then what was found, built in
// one allocation.
inline std::string brokenText(const char* description, std::string_view why) {
  const std::size_t length = std::strlen(description);
  std::string text;
  text.reserve(length + (why.empty() ? 0 : why.size() + 2));
  text.append(description, length);
  if (!why.empty()) {
    text += ' ';
    text += why;
    text += '.';
  }
  return text;
}

}  // namespace accbridge::parser::checks
