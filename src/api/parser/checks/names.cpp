#include "api/parser/checks/names.h"

namespace accbridge::parser::checks {

namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(Space::count)> kSpaces = {
#define ACCBRIDGE_SPACE_URI(prefix, uri) uri,
    ACCBRIDGE_CHECK_NAMESPACES(ACCBRIDGE_SPACE_URI)
#undef ACCBRIDGE_SPACE_URI
};

struct Spelling {
  Space space;
  std::string_view local;
};

constexpr std::array<Spelling, static_cast<std::size_t>(Name::count)> kNames = {{
#define ACCBRIDGE_NAME_SPELLING(space, local) {Space::space, #local},
    ACCBRIDGE_CHECK_NAMES(ACCBRIDGE_NAME_SPELLING)
#undef ACCBRIDGE_NAME_SPELLING
}};

}  // namespace

DocumentNames::DocumentNames(const xml::Document& document) {
  std::array<std::optional<xml::NameId>, kSpaces.size()> spaces;
  for (std::size_t i = 0; i < kSpaces.size(); ++i) spaces[i] = document.findName(kSpaces[i]);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const auto& space = spaces[static_cast<std::size_t>(kNames[i].space)];
    if (!space) continue;
    const std::optional<xml::NameId> local = document.findName(kNames[i].local);
    if (!local) continue;
    ids_[i] = {true, *space, *local};
  }
}

std::optional<xml::Element> DocumentNames::child(const xml::Element& parent, Name name) const {
  for (const xml::Element candidate : parent.children()) {
    if (is(candidate, name)) return candidate;
  }
  return std::nullopt;
}

std::optional<xml::Element> DocumentNames::first(const xml::Element& from, const Path& path) const {
  std::optional<xml::Element> found;
  // Document order: the first match of a depth-first walk.
  each(from, path, [&found](const xml::Element& element) {
    if (!found) found = element;
  });
  return found;
}

std::size_t DocumentNames::count(const xml::Element& parent, Name name) const {
  std::size_t n = 0;
  for (const xml::Element candidate : parent.children()) {
    if (is(candidate, name)) ++n;
  }
  return n;
}

bool blank(std::optional<std::string_view> text) {
  if (!text) return true;
  for (const char c : *text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

}  // namespace accbridge::parser::checks
