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
  auto& spaces = spaces_;
  for (std::size_t i = 0; i < kSpaces.size(); ++i) spaces[i] = document.findName(kSpaces[i]);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const auto& space = spaces[static_cast<std::size_t>(kNames[i].space)];
    if (!space) continue;
    const std::optional<xml::NameId> local = document.findName(kNames[i].local);
    if (!local) continue;
    ids_[i] = {true, *space, *local};
    if (*local >= byLocal_.size()) byLocal_.resize(document.nameCount(), kNoName);
    sameLocal_[i] = byLocal_[*local];
    byLocal_[*local] = static_cast<std::uint16_t>(i);
  }
}

std::optional<xml::Element> DocumentNames::child(const xml::Element& parent, Name name) const {
  for (const xml::Element candidate : parent.children()) {
    if (is(candidate, name)) return candidate;
  }
  return std::nullopt;
}

// Document order: the first match of a depth-first walk, which stops there.
bool DocumentNames::firstFrom(const xml::Element& from, const Path& path, std::size_t step,
                              std::optional<xml::Element>& found) const {
  if (step == path.length) {
    found = from;
    return true;
  }
  for (const xml::Element child : from.children()) {
    if (is(child, path.steps[step]) && firstFrom(child, path, step + 1, found)) return true;
  }
  return false;
}

std::optional<xml::Element> DocumentNames::first(const xml::Element& from, const Path& path) const {
  std::optional<xml::Element> found;
  firstFrom(from, path, 0, found);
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
