/*
 * Turns the terms of a binding into values that rules can test. Lookups go through the scope's
 * names to an element, whose text is then cast, counted or compared. An element without text reads
 * as empty text, and a failed cast throws NotANumber with the label and the untrimmed text, which
 * keptOrWhy turns into a broken rule.
 */
#include "api/parser/checks/term_values.h"

#include <utility>

namespace accbridge::parser::checks {

std::optional<xml::Element> termElement(const Scope& scope, const xml::Element& from,
                                        const Term& term) {
  // Each path offers its first match and the lowest index wins, so the order of the paths does not
  // matter: matches at 40 and 12 give 12.
  std::optional<xml::Element> found;
  for (std::size_t i = 0; i < term.count; ++i) {
    const auto candidate = scope.names.first(from, term.paths[i]);
    if (candidate && (!found || candidate->index() < found->index())) found = candidate;
  }
  return found;
}

bool termExists(const Scope& scope, const xml::Element& from, const Term& term) {
  return termElement(scope, from, term).has_value();
}

// Unlike termElement, this goes on to the next path when one path's first element is blank; later
// elements of the same path are not looked at.
bool termFilled(const Scope& scope, const xml::Element& from, const Term& term) {
  for (std::size_t i = 0; i < term.count; ++i) {
    const auto element = scope.names.first(from, term.paths[i]);
    if (element && !blank(element->text())) return true;
  }
  return false;
}

Decimal castDecimal(const xml::Element& element, std::string_view label) {
  const std::string_view text = element.text().value_or(std::string_view());
  std::optional<Decimal> value = Decimal::parse(text);
  if (!value) throw NotANumber(label, text);
  return std::move(*value);
}

std::optional<Decimal> termDecimal(const Scope& scope, const xml::Element& from, const Term& term,
                                   std::string_view label) {
  const auto element = termElement(scope, from, term);
  if (!element) return std::nullopt;
  return castDecimal(*element, label);
}

// Case counts: "TRUE" gives nothing.
std::optional<bool> booleanOf(std::string_view text) {
  text = trimmedText(text);
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

bool castBoolean(const xml::Element& element, std::string_view label) {
  const std::string_view text = element.text().value_or(std::string_view());
  const std::optional<bool> value = booleanOf(text);
  if (!value) throw NotANumber(label, text);
  return *value;
}

std::size_t characterCount(std::string_view text) {
  std::size_t characters = 0;
  for (const char c : text) {
    // Continuation bytes have 10 as their top bits, so a two-byte letter such as C4 8D counts
    // once.
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++characters;
  }
  return characters;
}

std::size_t decimalsAfterPoint(const Scope& scope, const xml::Element& from, const Term& term) {
  const auto element = termElement(scope, from, term);
  if (!element) return 0;
  const std::string_view text = element->text().value_or(std::string_view());
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return 0;
  // The text is not trimmed, so white space after the digits counts too: "12.50" gives 2, "12.50 "
  // gives 3.
  return characterCount(text.substr(point + 1));
}

std::string collapsed(std::string_view text) {
  std::string result;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A run of white space is only remembered here and written before the next character, so
      // leading and trailing runs vanish: " a \n b " becomes "a b".
      space = !result.empty();
      continue;
    }
    if (space) result += ' ';
    space = false;
    result += c;
  }
  return result;
}

std::string collapsedUpper(std::string_view text) {
  std::string result = collapsed(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmedText(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool collapsedIs(std::string_view text, std::string_view word) { return trimmedText(text) == word; }

// Only the text is raised to upper case, so `word` must already be upper case to match.
bool collapsedUpperIs(std::string_view text, std::string_view word) {
  const std::string_view trimmed = trimmedText(text);
  if (trimmed.size() != word.size()) return false;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (upper(trimmed[i]) != word[i]) return false;
  }
  return true;
}

int compareWithZero(const xml::Element& element, std::string_view label) {
  const std::string_view text = element.text().value_or(std::string_view());
  const std::string_view value = trimmedText(text);
  // These words are matched before any parsing, in exactly this case.
  if (value == "NaN") return 2;
  if (value == "INF" || value == "+INF") return 1;
  if (value == "-INF") return -1;
  // When signOfShort has an answer, the full parse is skipped.
  if (const std::optional<int> sign = Decimal::signOfShort(value)) return *sign;
  const std::optional<Decimal> number = Decimal::parseNumber(text);
  if (!number) throw NotANumber(label, text);
  return number->compare(Decimal());
}

}  // namespace accbridge::parser::checks
