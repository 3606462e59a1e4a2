/*
 * Writes the path to a faulty element by walking down from the document element, at each level
 * choosing the child whose index range holds the target. Elements carry a document-order index and
 * the index where their subtree ends, so holding is a plain comparison of numbers. One Locations
 * object keeps its last path, the steps on it and the placed children of wide parents, so a later
 * call restarts from the deepest step it still shares. The two free functions use a fresh object
 * for a single path.
 */
#include "api/parser/checks/location.h"

#include <algorithm>
#include <charconv>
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

void appendPosition(std::string& path, int position) {
  // An int takes at most 11 characters with its sign, so the conversion cannot run out of room and
  // its error code is not read.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
  path += '[';
  path.append(digits, end);
  path += ']';
}

}  // namespace

bool Locations::fewChildren(const xml::Element& parent) {
  std::size_t count = 0;
  for (const xml::Element child : parent.children()) {
    (void)child;
    // Stops at the ninth child, so the question stays cheap for a parent of thousands.
    if (++count > kFewChildren) return false;
  }
  return true;
}

const std::vector<Locations::Child>& Locations::childrenOf(const xml::Element& parent) {
  const auto found = children_.find(parent.index());
  if (found != children_.end()) return found->second;
  // References to values of an unordered_map survive its growth, so the caller may hold the
  // returned list while other parents are added.
  std::vector<Child>& children = children_[parent.index()];
  // Each child's name (namespace and local name ids, as one key) beside its
  // place; sorted, the children of one name stand together in document
  // order, which gives their positions and their number.
  names_.clear();
  for (const xml::Element child : parent.children()) {
    const std::uint64_t key =
        (static_cast<std::uint64_t>(child.namespaceId()) << 32) | child.localNameId();
    names_.emplace_back(key, static_cast<std::uint32_t>(children.size()));
    children.push_back({child.index(), child.subtreeEnd(), 0, 0});
  }
  // Equal keys fall back to the second member, the place among the children, which keeps document
  // order. Children a, b, a sort to (a,0), (a,2), (b,1): the first and third get positions 1 and 2
  // of 2, and b gets 1 of 1.
  std::sort(names_.begin(), names_.end());
  for (std::size_t first = 0; first < names_.size();) {
    std::size_t last = first;
    while (last < names_.size() && names_[last].first == names_[first].first) ++last;
    for (std::size_t i = first; i < last; ++i) {
      Child& child = children[names_[i].second];
      child.position = static_cast<int>(i - first + 1);
      child.sameName = static_cast<int>(last - first);
    }
    first = last;
  }
  return children;
}

std::optional<Locations::Child> Locations::holderAmongFew(const xml::Element& parent,
                                                          std::uint32_t target) const {
  // Children stand in document order: the holder is the one whose subtree
  // spans the target.
  std::optional<xml::Element> holder;
  for (const xml::Element child : parent.children()) {
    // Later children start further on still, so none of them can hold the target.
    if (child.index() > target) break;
    if (target < child.subtreeEnd()) {
      holder = child;
      break;
    }
  }
  if (!holder) return std::nullopt;
  // A name is its namespace and local name; the prefix does not count.
  const auto sameName = [&](const xml::Element& child) {
    return child.localNameId() == holder->localNameId() &&
           child.namespaceId() == holder->namespaceId();
  };
  Child found{holder->index(), holder->subtreeEnd(), 0, 0};
  for (const xml::Element child : parent.children()) {
    if (!sameName(child)) continue;
    ++found.sameName;
    if (child.index() <= holder->index()) ++found.position;
  }
  return found;
}

std::optional<Locations::Child> Locations::holderOf(const xml::Element& parent,
                                                    std::uint32_t target) {
  const auto placed = children_.find(parent.index());
  // A parent already placed is looked up in its list; only one not yet placed is measured.
  if (placed == children_.end() && fewChildren(parent)) return holderAmongFew(parent, target);
  const std::vector<Child>& children =
      placed == children_.end() ? childrenOf(parent) : placed->second;
  // Finds the first child that starts after the target; the one before it is the only candidate.
  // With children starting at 5, 9 and 20, target 12 stops at 20 and leaves 9, which holds it if
  // its subtree ends beyond 12.
  const auto after =
      std::upper_bound(children.begin(), children.end(), target,
                       [](std::uint32_t index, const Child& child) { return index < child.index; });
  if (after == children.begin() || target >= std::prev(after)->subtreeEnd) return std::nullopt;
  return *std::prev(after);
}

const std::string& Locations::of(const xml::Element& element) {
  const std::uint32_t target = element.index();
  // Drops steps until the last one spans the target. An end index lies just past the subtree, so a
  // target equal to it is outside.
  while (!steps_.empty() && (target < steps_.back().index || target >= steps_.back().subtreeEnd)) {
    steps_.pop_back();
  }
  xml::Element step = document_.root();
  if (steps_.empty()) {
    path_.clear();
    appendStep(path_, step);
    steps_.push_back({step.index(), step.subtreeEnd(), path_.size()});
  } else {
    // The kept length includes any position, so cutting back to it restores the step whole, as in
    // "/Invoice/cac:InvoiceLine[2]".
    path_.resize(steps_.back().length);
    step = xml::Element(document_, steps_.back().index);
  }
  while (step.index() != target) {
    const std::optional<Child> holder = holderOf(step, target);
    if (!holder) break;  // not an element of this document: stop at what is known
    step = xml::Element(document_, holder->index);
    appendStep(path_, step);
    if (holder->sameName > 1) appendPosition(path_, holder->position);
    steps_.push_back({step.index(), step.subtreeEnd(), path_.size()});
  }
  return path_;
}

std::string locationOf(const xml::Document& document, const xml::Element& element) {
  // The result is copied into the returned string before the temporary object, which owns the
  // path, is destroyed.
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
