/*
 * Builds the Croatian sentences for the UBL syntax faults and compares text with ASCII capitals,
 * keeping no state between calls.
 */
#include "api/parser/checks/ubl_syntax_text.h"

namespace accbridge::parser::checks {

std::string shouldNotInclude(std::string_view path, Level level) {
  // An '@' anywhere in the path makes it an attribute, so `cbc:ID/@schemeID` starts with
  // "Atribut".
  const std::size_t attribute = path.rfind('@');
  std::string text = attribute == std::string_view::npos ? "Element " : "Atribut ";
  text += path;
  text += level == Level::error ? " ne smije biti naveden." : " ne bi trebao biti naveden.";
  return text;
}

std::string tooMany(std::string_view what, std::size_t most, std::size_t found) {
  std::string text(what);
  text += " smije se navesti najviše ";
  text += most == 1 ? "jednom" : most == 2 ? "dvaput" : std::to_string(most) + " puta";
  text += ", a navedeno je ";
  text += std::to_string(found);
  text += " puta.";
  return text;
}

bool upperCaseIs(std::string_view text, std::string_view expected) {
  if (text.size() != expected.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Only a to z are raised; `expected` is taken as given, so a small letter in it never matches.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != expected[i]) return false;
  }
  return true;
}

}  // namespace accbridge::parser::checks
