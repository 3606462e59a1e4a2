#include "api/parser/checks/location.h"

#include <cstdint>
#include <optional>

namespace accbridge::parser::checks {

namespace {

void appendStep(std::string& path, const xml::Element& element) {
  path += '/';
  const std::string_view prefix = element.prefix();
  if (!prefix.empty()) {
    path += prefix;
    path += ':';
  }
  path += element.localName();
}

}  // namespace

std::string locationOf(const xml::Document& document, const xml::Element& element) {
  const std::uint32_t target = element.index();
  xml::Element step = document.root();
  std::string path;
  appendStep(path, step);
  while (step.index() != target) {
    // The child whose subtree holds the target, and its place among the
    // children of its name.
    std::optional<xml::Element> holder;
    for (const xml::Element child : step.children()) {
      if (child.index() <= target && target < child.subtreeEnd()) {
        holder = child;
        break;
      }
    }
    if (!holder) break;  // not an element of this document: stop at what is known
    int position = 0;
    int sameName = 0;
    for (const xml::Element child : step.children()) {
      if (child.localNameId() != holder->localNameId() ||
          child.namespaceId() != holder->namespaceId()) {
        continue;
      }
      ++sameName;
      if (child.index() <= holder->index()) position = sameName;
    }
    appendStep(path, *holder);
    if (sameName > 1) path += '[' + std::to_string(position) + ']';
    step = *holder;
  }
  return path;
}

std::string locationOfAttribute(const xml::Document& document, const xml::Element& element,
                                std::string_view qualifiedName) {
  std::string path = locationOf(document, element);
  path += "/@";
  path += qualifiedName;
  return path;
}

}  // namespace accbridge::parser::checks
