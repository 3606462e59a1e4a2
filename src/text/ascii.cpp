/*
 * Compares, trims and inspects text byte by byte, without the locale. The case-blind comparisons
 * rest on lowerAscii for one character, which changes A to Z alone. trimAscii returns a view into
 * its argument, so the caller's text must outlive the result.
 */
#include "text/ascii.h"

#include <algorithm>

namespace accbridge::text {

namespace {

bool sameIgnoringCase(char a, char b) { return lowerAscii(a) == lowerAscii(b); }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSchemeCharacter(char c) {
  return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

std::string_view trimAscii(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameIgnoringCase);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  // An empty part is found in non-empty text, but not in empty text, where the match at the start
  // is also the end.
  return std::search(text.begin(), text.end(), part.begin(), part.end(), sameIgnoringCase) !=
         text.end();
}

bool hasAsciiControl(std::string_view text) {
  // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20 without
  // the cast.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string urlScheme(std::string_view url) {
  const std::size_t colon = url.find(':');
  // A host with a port reads as a scheme too: "localhost:8080" gives "localhost", while "//a:80"
  // fails on its first character.
  if (colon == std::string_view::npos || colon == 0 || !isLetter(url.front())) return {};
  const std::string_view scheme = url.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter)) return {};
  return lowerAscii(scheme);
}

}  // namespace accbridge::text
