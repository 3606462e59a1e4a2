#include "api/parser/field_extraction.h"

#include <optional>
#include <stdexcept>
#include <string_view>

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

std::string_view namespaceOf(std::string_view prefix, std::string_view path) {
  for (const auto& [known, namespaceName] : namespacePrefixes()) {
    if (known == prefix) return namespaceName;
  }
  throw std::runtime_error("unknown prefix '" + std::string(prefix) + "' in field path '" +
                           std::string(path) + "'");
}

ResolvedPath resolveElementPath(std::string_view path, const xml::Document& document) {
  ResolvedPath resolved;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view step =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const std::size_t colon = step.find(':');
    if (step.empty() || colon == std::string_view::npos) {
      throw std::runtime_error("field path '" + std::string(path) +
                               "' has a step without a prefix");
    }
    const auto namespaceId = document.findName(namespaceOf(step.substr(0, colon), path));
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
ResolvedPath resolveFieldPath(std::string_view path, const xml::Document& document) {
  const std::size_t at = path.rfind('@');
  if (at == std::string_view::npos) return resolveElementPath(path, document);
  ResolvedPath resolved = resolveElementPath(path.substr(0, at), document);
  resolved.attribute = std::string(path.substr(at + 1));
  return resolved;
}

bool matches(const Element& element, const Step& step) {
  return element.localNameId() == step.localNameId &&
         element.namespaceId() == step.namespaceId;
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

template <typename Visit>
void visitMatches(const Element& context, Scope scope, const ResolvedPath& path, Visit visit) {
  if (!path.matchable || path.steps.empty()) return;
  const Step* first = path.steps.data();
  const Step* end = first + path.steps.size();
  const auto candidates = scope == Scope::anyDepth ? context.descendants() : context.children();
  for (const Element candidate : candidates) {
    if (!matches(candidate, *first)) continue;
    if (first + 1 == end ? visit(candidate) : visitChildMatches(candidate, first + 1, end, visit)) {
      return;
    }
  }
}

std::optional<std::string> fieldValue(const Element& context, Scope scope,
                                      const ResolvedPath& path) {
  std::optional<Element> found;
  visitMatches(context, scope, path, [&](const Element& element) {
    found = element;
    return true;
  });
  if (!found) return std::string();
  if (path.attribute) return std::string(found->attribute(*path.attribute).value_or(""));
  const auto text = found->text();
  if (!text) return std::nullopt;
  return std::string(*text);
}

void store(TextRow& row, const std::string& label, std::optional<std::string> value) {
  for (auto& [existing, held] : row) {
    if (existing == label) {
      held = std::move(value);
      return;
    }
  }
  row.emplace_back(label, std::move(value));
}

TextRow buildRow(const Element& context, Scope scope, const FieldMap& map,
                 const std::vector<ResolvedPath>& paths) {
  TextRow row;
  row.reserve(map.fields.size());
  for (std::size_t i = 0; i < map.fields.size(); ++i) {
    store(row, map.fields[i].label, fieldValue(context, scope, paths[i]));
  }
  return row;
}

}  // namespace

std::vector<TextRow> extractRows(const FieldMap& map, const xml::Document& document) {
  std::vector<ResolvedPath> paths;
  paths.reserve(map.fields.size());
  for (const Field& field : map.fields) paths.push_back(resolveFieldPath(field.path, document));

  const Element top = document.root();
  std::vector<TextRow> rows;
  if (!map.root) {
    rows.push_back(buildRow(top, Scope::anyDepth, map, paths));
    return rows;
  }
  visitMatches(top, Scope::anyDepth, resolveElementPath(*map.root, document),
               [&](const Element& rowElement) {
                 rows.push_back(buildRow(rowElement, Scope::fromElement, map, paths));
                 return false;
               });
  return rows;
}

std::vector<std::string> columnLabels(const FieldMap& map) {
  std::vector<std::string> labels;
  labels.reserve(map.fields.size());
  for (const Field& field : map.fields) labels.push_back(field.label);
  return labels;
}

}  // namespace accbridge::parser
