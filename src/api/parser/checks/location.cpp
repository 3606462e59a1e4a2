#include "api/parser/checks/location.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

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

const std::vector<Locations::Child>& Locations::childrenOf(const xml::Element& parent) {
  const auto found = children_.find(parent.index());
  if (found != children_.end()) return found->second;
  std::vector<Child>& children = children_[parent.index()];
  // A name is its namespace and local name ids, as one key.
  const auto keyOf = [](const xml::Element& child) {
    return (static_cast<std::uint64_t>(child.namespaceId()) << 32) | child.localNameId();
  };
  std::unordered_map<std::uint64_t, int> counts;
  for (const xml::Element child : parent.children()) {
    children.push_back({child.index(), child.subtreeEnd(), ++counts[keyOf(child)], 0});
  }
  std::size_t i = 0;
  for (const xml::Element child : parent.children()) children[i++].sameName = counts[keyOf(child)];
  return children;
}

std::string Locations::of(const xml::Element& element) {
  const std::uint32_t target = element.index();
  xml::Element step = document_.root();
  std::string path;
  appendStep(path, step);
  while (step.index() != target) {
    // The child whose subtree holds the target: children stand in document
    // order, so it is the last one that starts at or before the target.
    const std::vector<Child>& children = childrenOf(step);
    const auto after = std::upper_bound(
        children.begin(), children.end(), target,
        [](std::uint32_t index, const Child& child) { return index < child.index; });
    if (after == children.begin() || target >= std::prev(after)->subtreeEnd) {
      break;  // not an element of this document: stop at what is known
    }
    const Child& holder = *std::prev(after);
    step = xml::Element(document_, holder.index);
    appendStep(path, step);
    if (holder.sameName > 1) path += '[' + std::to_string(holder.position) + ']';
  }
  return path;
}

std::string locationOf(const xml::Document& document, const xml::Element& element) {
  return Locations(document).of(element);
}

std::string locationOfAttribute(const xml::Document& document, const xml::Element& element,
                                std::string_view qualifiedName) {
  std::string path = locationOf(document, element);
  path += "/@";
  path += qualifiedName;
  return path;
}

}  // namespace accbridge::parser::checks
