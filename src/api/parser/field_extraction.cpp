#include "api/parser/field_extraction.h"

#include <array>
#include <stdexcept>

namespace accbridge::parser {

namespace {

using xml::Element;
using xml::NameId;

struct Step {
  NameId namespaceId;
  NameId localNameId;
};

// A field path resolved against one document's names. A name the document
// never uses cannot match, which makes the whole path unmatchable.
struct ResolvedPath {
  std::vector<Step> steps;
  std::optional<std::string> attribute;
  bool matchable = true;
};

// The document's ids of the prefix table's namespace names, looked up once
// per document rather than once per step.
class NamespaceIds {
 public:
  explicit NamespaceIds(const xml::Document& document) : document_(document) {}

  std::optional<NameId> forPrefix(std::string_view prefix, std::string_view path) {
    const auto& prefixes = namespacePrefixes();
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
      if (prefixes[i].first != prefix) continue;
      if (!looked_[i]) {
        ids_[i] = document_.findName(prefixes[i].second);
        looked_[i] = true;
      }
      return ids_[i];
    }
    throw std::runtime_error("unknown prefix '" + std::string(prefix) + "' in field path '" +
                             std::string(path) + "'");
  }

 private:
  static constexpr std::size_t kPrefixes = 6;
  const xml::Document& document_;
  std::array<std::optional<NameId>, kPrefixes> ids_{};
  std::array<bool, kPrefixes> looked_{};
};

ResolvedPath resolveElementPath(std::string_view path, const xml::Document& document,
                                NamespaceIds& namespaces) {
  ResolvedPath resolved;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view step = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const std::size_t colon = step.find(':');
    if (colon == std::string_view::npos) {
      throw std::runtime_error("field path '" + std::string(path) +
                               "' has a step without a prefix");
    }
    const auto namespaceId = namespaces.forPrefix(step.substr(0, colon), path);
    const auto localNameId = document.findName(step.substr(colon + 1));
    if (namespaceId && localNameId) {
      resolved.steps.push_back({*namespaceId, *localNameId});
    } else {
      resolved.matchable = false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return resolved;
}

// An attribute is named after the last "@".
ResolvedPath resolveFieldPath(std::string_view path, const xml::Document& document,
                              NamespaceIds& namespaces) {
  const std::size_t at = path.rfind('@');
  if (at == std::string_view::npos) return resolveElementPath(path, document, namespaces);
  ResolvedPath resolved = resolveElementPath(path.substr(0, at), document, namespaces);
  resolved.attribute = std::string(path.substr(at + 1));
  return resolved;
}

bool matches(const Element& element, const Step& step) {
  return element.localNameId() == step.localNameId && element.namespaceId() == step.namespaceId;
}

// Visits the matches of steps [step, end) among the children of `parent`, in
// order; stops as soon as `visit` returns true and then returns true itself.
template <typename Visit>
bool visitChildMatches(const Element& parent, const Step* step, const Step* end, Visit& visit) {
  for (const Element child : parent.children()) {
    if (!matches(child, *step)) continue;
    if (step + 1 == end ? visit(child) : visitChildMatches(child, step + 1, end, visit)) {
      return true;
    }
  }
  return false;
}

enum class Scope { anyDepth, fromElement };

// Where a map looks for its first steps. UBL extension blocks (national tax
// breakdowns, signatures) stand before the document's own elements and reuse
// its element names, so a search at any depth passes over each of them and all
// it holds: otherwise an extension's cbc:ID would become the invoice number.
class Search {
 public:
  Search(const xml::Document& document, std::optional<Step> extensions)
      : document_(document), extensions_(extensions) {}

  // Visits the matches of `path` below `context`, in document order, until
  // `visit` returns true.
  template <typename Visit>
  void visitMatches(const Element& context, Scope scope, const ResolvedPath& path,
                    Visit visit) const {
    if (!path.matchable || path.steps.empty()) return;
    const Step* first = path.steps.data();
    const Step* end = first + path.steps.size();
    const auto tryCandidate = [&](const Element& candidate) {
      if (!matches(candidate, *first)) return false;
      return first + 1 == end ? visit(candidate)
                              : visitChildMatches(candidate, first + 1, end, visit);
    };
    if (scope == Scope::fromElement) {
      for (const Element child : context.children()) {
        if (tryCandidate(child)) return;
      }
      return;
    }
    // The elements inside `context` lie right after it in the document array,
    // so an extension block is passed over by jumping to the end of its subtree.
    for (std::uint32_t index = context.index() + 1; index < context.subtreeEnd();) {
      const Element candidate(document_, index);
      if (extensions_ && matches(candidate, *extensions_)) {
        index = candidate.subtreeEnd();
        continue;
      }
      if (tryCandidate(candidate)) return;
      ++index;
    }
  }

  std::optional<std::string_view> fieldValue(const Element& context, Scope scope,
                                             const ResolvedPath& path) const {
    std::optional<Element> found;
    visitMatches(context, scope, path, [&](const Element& element) {
      found = element;
      return true;
    });
    if (!found) return std::string_view();
    if (path.attribute) return found->attribute(*path.attribute).value_or(std::string_view());
    return found->text();
  }

 private:
  const xml::Document& document_;
  std::optional<Step> extensions_;  // nothing when the document has no extension block
};

// The ext:UBLExtensions element as a step, when the document uses both names.
std::optional<Step> extensionsStep(const xml::Document& document, NamespaceIds& namespaces) {
  const auto namespaceId = namespaces.forPrefix("ext", "ext:UBLExtensions");
  const auto localNameId = document.findName("UBLExtensions");
  if (!namespaceId || !localNameId) return std::nullopt;
  return Step{*namespaceId, *localNameId};
}

// Where each field's value goes: the slot of its label, the first field with
// that label having made the slot.
std::vector<std::size_t> labelSlots(const FieldMap& map, std::vector<std::string>& labels) {
  std::vector<std::size_t> slots;
  slots.reserve(map.fields.size());
  for (const Field& field : map.fields) {
    std::size_t slot = 0;
    while (slot < labels.size() && labels[slot] != field.label) ++slot;
    if (slot == labels.size()) labels.push_back(field.label);
    slots.push_back(slot);
  }
  return slots;
}

}  // namespace

ExtractedRows extractRows(const FieldMap& map, const xml::Document& document) {
  NamespaceIds namespaces(document);
  std::vector<ResolvedPath> paths;
  paths.reserve(map.fields.size());
  for (const Field& field : map.fields) {
    paths.push_back(resolveFieldPath(field.path, document, namespaces));
  }

  const Search search(document, extensionsStep(document, namespaces));

  ExtractedRows extracted;
  const std::vector<std::size_t> slots = labelSlots(map, extracted.labels);
  // Fields in map order, so that a later field with a shared label wins.
  const auto buildRow = [&](const Element& context, Scope scope) {
    RowValues row(extracted.labels.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      row[slots[i]] = search.fieldValue(context, scope, paths[i]);
    }
    extracted.rows.push_back(std::move(row));
  };

  const Element top = document.root();
  if (!map.root) {
    buildRow(top, Scope::anyDepth);
  } else {
    search.visitMatches(top, Scope::anyDepth, resolveElementPath(*map.root, document, namespaces),
                        [&](const Element& rowElement) {
                          buildRow(rowElement, Scope::fromElement);
                          return false;
                        });
  }
  return extracted;
}

std::vector<std::string> columnLabels(const FieldMap& map) {
  std::vector<std::string> labels;
  labels.reserve(map.fields.size());
  for (const Field& field : map.fields) labels.push_back(field.label);
  return labels;
}

}  // namespace accbridge::parser
