/*
 * Follows slash-separated paths of prefixed names from an element down through its children. Both
 * walkers rely on forEachStep, which parses one step at a time and hands it to a callback that
 * moves the walk one level down. Text lookup builds on the first-match walk.
 */
#include "api/parser/child_path.h"

#include <stdexcept>
#include <string>

#include "api/parser/field_map.h"

namespace accbridge::parser {

namespace {

struct Step {
  std::string_view namespaceName;
  std::string_view localName;
};

// The local name is a view into the path's own characters, so the step must not outlive the path.
// A missing colon and an unknown prefix end in the same throw.
Step stepOf(std::string_view step) {
  const std::size_t colon = step.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view prefix = step.substr(0, colon);
    for (const auto& [known, space] : namespacePrefixes()) {
      if (known == prefix) return {space, step.substr(colon + 1)};
    }
  }
  // Paths are written in this program; a wrong one is its fault.
  throw std::logic_error("the path step '" + std::string(step) + "' has no known prefix");
}

bool isStep(const xml::Element& element, const Step& step) {
  return element.localName() == step.localName && element.namespaceName() == step.namespaceName;
}

// Calls `next` with each step of the path in turn.
template <typename Visit>
void forEachStep(std::string_view path, Visit&& visit) {
  // An empty path makes no visit, so the walkers give back the starting element. A trailing slash
  // adds no step, but a doubled one yields an empty step, which throws.
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    visit(stepOf(path.substr(0, slash)));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
}

}  // namespace

std::optional<xml::Element> firstChildAt(const xml::Element& from, std::string_view path) {
  std::optional<xml::Element> at = from;
  forEachStep(path, [&](const Step& step) {
    if (!at) return;
    std::optional<xml::Element> found;
    for (const xml::Element child : at->children()) {
      if (isStep(child, step)) {
        found = child;
        break;
      }
    }
    // There is no backtracking: if the first cac:TaxCategory lacks a cbc:ID, the result is nothing
    // even when a second one has it.
    at = found;
  });
  return at;
}

std::vector<xml::Element> allChildrenAt(const xml::Element& from, std::string_view path) {
  std::vector<xml::Element> reached{from};
  forEachStep(path, [&](const Step& step) {
    std::vector<xml::Element> next;
    for (const xml::Element& parent : reached) {
      for (const xml::Element child : parent.children()) {
        if (isStep(child, step)) next.push_back(child);
      }
    }
    // Going parent by parent keeps document order.
    reached = std::move(next);
  });
  return reached;
}

std::optional<std::string_view> textAt(const xml::Element& from, std::string_view path) {
  const std::optional<xml::Element> element = firstChildAt(from, path);
  if (!element) return std::string_view();
  return element->text();
}

std::optional<std::string_view> attributeOf(const std::optional<xml::Element>& element,
                                            std::string_view name) {
  if (!element) return std::nullopt;
  return element->attribute(name);
}

}  // namespace accbridge::parser
