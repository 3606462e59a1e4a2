#pragma once

// How a rule's check ends: kept, or broken with a record's description.

#include <optional>
#include <string>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// Runs `check(why)`, which keeps (true) or breaks and may add to `why` what
// it found. A value the check cannot read (NotANumber) breaks the rule,
// naming the value. Gives nothing when kept, else the rule's own words and
// what was found.
template <typename Check>
std::optional<std::string> brokenDescription(const char* description, Check&& check) {
  std::string why;
  bool kept = true;
  try {
    kept = check(why);
  } catch (const NotANumber& error) {
    kept = false;
    why = error.what();
  }
  if (kept) return std::nullopt;
  std::string text = description;
  if (!why.empty()) {
    text += ' ';
    text += why;
    text += '.';
  }
  return text;
}

}  // namespace accbridge::parser::checks
