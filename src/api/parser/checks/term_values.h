#pragma once

// Reading business terms through a binding: whether a term is there, its
// text, its value as a number, as the rules' path expressions read them.

#include <optional>
#include <string>
#include <string_view>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/decimal.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// The first element of the term below `from`, in document order.
std::optional<xml::Element> termElement(const Scope& scope, const xml::Element& from,
                                        const Term& term);
bool termExists(const Scope& scope, const xml::Element& from, const Term& term);
// normalize-space(term) != '' for each of the term's paths, either counting.
bool termFilled(const Scope& scope, const xml::Element& from, const Term& term);
// The term cast to a decimal: nothing when it is absent; throws NotANumber,
// naming `label`, when it is no decimal.
std::optional<Decimal> termDecimal(const Scope& scope, const xml::Element& from, const Term& term,
                                   std::string_view label);
// The text of an element cast to a decimal, or NotANumber naming `label`.
Decimal castDecimal(const xml::Element& element, std::string_view label);
// Each element of the term below `from`, in document order of each path.
template <typename Visit>
void eachOfTerm(const Scope& scope, const xml::Element& from, const Term& term, Visit&& visit) {
  for (std::size_t i = 0; i < term.count; ++i) scope.names.each(from, term.paths[i], visit);
}
// The text as a boolean: "true", "1", "false" or "0", white space around it
// ignored; NotANumber naming `label` otherwise.
bool castBoolean(const xml::Element& element, std::string_view label);
// The text as a boolean, or nothing when it is none.
std::optional<bool> booleanOf(std::string_view text);
// How many characters the text holds (string-length): every byte that does
// not continue a UTF-8 sequence starts one.
std::size_t characterCount(std::string_view text);
// How many characters follow the first '.' of the term's text; 0 without
// one or without the term (string-length(substring-after(x, '.'))).
std::size_t decimalsAfterPoint(const Scope& scope, const xml::Element& from, const Term& term);

// The text with white space trimmed and runs of it made one space
// (normalize-space), and the same in upper case (ASCII letters: the rules
// compare it with ASCII codes only).
std::string collapsed(std::string_view text);
std::string collapsedUpper(std::string_view text);
// The text with the white space around it taken off: for a text compared
// with a word that holds no white space, the same as normalize-space.
std::string_view trimmedText(std::string_view text);
// normalize-space(text) = word, and the same in upper case, for a word
// without white space (a code): compared in place, without a copy.
bool collapsedIs(std::string_view text, std::string_view word);
bool collapsedUpperIs(std::string_view text, std::string_view word);

// The element's text compared with 0 as the rules' general comparisons do:
// read as a number (exponents, INF and -INF included); -1, 0 or 1, or 2 for
// NaN, which compares false every way. NotANumber, naming `label`, for a text
// that is no number at all.
int compareWithZero(const xml::Element& element, std::string_view label);

}  // namespace accbridge::parser::checks
