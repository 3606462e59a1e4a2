#pragma once

// ASCII text as protocols write it: names of schemes, headers, codings and
// character sets are case-blind in ASCII only, and their values may be
// surrounded by blanks. Bytes from 0x80 up are never changed or matched
// loosely, whatever the locale: they belong to UTF-8 or to a code page.

#include <string>
#include <string_view>

namespace accbridge::text {

// HTTP's optional white space: space and tab.
inline constexpr std::string_view kBlanks = " \t";

constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text);

// `text` without the characters of `blanks` at either end.
std::string_view trimAscii(std::string_view text, std::string_view blanks = kBlanks);

bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool containsIgnoringCase(std::string_view text, std::string_view part);

// True when `text` holds a C0 control character (NUL to 0x1F) or DEL.
bool hasAsciiControl(std::string_view text);

// The scheme of a URL in lower case ("HTTP://a/" gives "http"), or empty
// when the text does not start with one: a letter, then letters, digits,
// '+', '-' or '.', up to the first ':'.
std::string urlScheme(std::string_view url);

}  // namespace accbridge::text
