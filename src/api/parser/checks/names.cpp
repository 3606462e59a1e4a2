/*
 * Turns the list of expected names into a table with one entry per element, then answers tree
 * walks from it. The constructor looks up the namespaces and local names among the document's ids,
 * chains the entries that share a local name, and passes once over the elements to fill nameAt_.
 * After that child, count, first and firstFrom decide through is(), a comparison of numbers. blank
 * stands apart and looks only at characters.
 */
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

// Same list and order as the Name enum, so a Name's number indexes its own spelling: entry 0 is
// Space::ubl with "Invoice".
constexpr std::array<Spelling, static_cast<std::size_t>(Name::count)> kSpellings = {{
#define ACCBRIDGE_NAME_SPELLING(space, local) {Space::space, #local},
    ACCBRIDGE_CHECK_NAMES(ACCBRIDGE_NAME_SPELLING)
#undef ACCBRIDGE_NAME_SPELLING
}};

}  // namespace

DocumentNames::DocumentNames(const xml::Document& document) {
  auto& spaces = spaces_;
  for (std::size_t i = 0; i < kSpaces.size(); ++i) spaces[i] = document.findName(kSpaces[i]);
  // By the document's local name id, the names of the list with that local
  // name, chained (cbc:ID and ram:ID share one); a name the document never
  // uses has no entry.
  constexpr auto kNames = static_cast<std::size_t>(Name::count);
  struct Resolved {
    xml::NameId space = 0;
    std::uint16_t next = kNoName;
  };
  std::array<Resolved, kNames> resolved{};
  std::vector<std::uint16_t> byLocal(document.nameCount(), kNoName);
  for (std::size_t i = 0; i < kNames; ++i) {
    const auto& space = spaces[static_cast<std::size_t>(kSpellings[i].space)];
    // Skipped entries join no chain, so their default space of 0 is never compared.
    if (!space) continue;
    const std::optional<xml::NameId> local = document.findName(kSpellings[i].local);
    if (!local) continue;
    // Pushes the entry on the front of its chain, saving the old head in next before the head is
    // replaced. When a document uses both namespaces, ID ends up as ram_ID, then cbc_ID, then
    // kNoName.
    resolved[i] = {*space, byLocal[*local]};
    byLocal[*local] = static_cast<std::uint16_t>(i);
  }
  const std::size_t count = document.elementCount();
  nameAt_.assign(count, kNoName);
  for (std::uint32_t e = 0; e < count; ++e) {
    const xml::Element element(document, e);
    for (std::uint16_t i = byLocal[element.localNameId()]; i != kNoName; i = resolved[i].next) {
      if (resolved[i].space == element.namespaceId()) {
        nameAt_[e] = i;
        break;
      }
    }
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
  if (step >= path.length || step >= Path::kLongest) {
    found = from;
    return true;
  }
  for (const xml::Element child : from.children()) {
    if (is(child, path.steps[step]) && firstFrom(child, path, step + 1, found)) return true;
  }
  return false;
}

std::optional<xml::Element> DocumentNames::first(const xml::Element& from, const Path& path) const {
  // Most paths are a child or a grandchild: asked for at nearly every rule,
  // they are looked for without the general walk.
  if (path.length == 1) return child(from, path.steps[0]);
  if (path.length == 2) {
    // A first step without the wanted child does not end the search: if the first of two TaxTotal
    // has no TaxSubtotal, the second one is tried.
    for (const xml::Element step : from.children()) {
      if (!is(step, path.steps[0])) continue;
      for (const xml::Element candidate : step.children()) {
        if (is(candidate, path.steps[1])) return candidate;
      }
    }
    return std::nullopt;
  }
  // Reached by longer paths, and by an empty one, whose answer is the starting element itself.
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
  // Only these four characters count as white space, so a no-break space makes the text non-blank.
  for (const char c : *text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

}  // namespace accbridge::parser::checks
