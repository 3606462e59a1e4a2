#include "api/parser/field_extraction.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace accbridge::parser {

namespace {

using xml::Element;
using xml::NameId;

struct Step {
  NameId namespaceId;
  NameId localNameId;
  bool tested = false;  // its elements must pass the path's test
};

// A step test resolved against one document's names.
struct ResolvedTest {
  StepTest::Kind kind;
  std::vector<Step> probe;  // notFlagged: the indicator's path below the element
  bool probeMatchable = true;
  std::string attribute;  // attributeEquals
  std::string value;
};

// A field path resolved against one document's names. A name the document
// never uses cannot match, which makes the whole path unmatchable.
struct ResolvedPath {
  std::vector<Step> steps;
  std::optional<std::string> attribute;
  bool matchable = true;
  std::optional<ResolvedTest> test;
};

struct ResolvedField {
  ResolvedPath path;
  std::optional<ResolvedPath> fallback;
  Fallback::When when = Fallback::When::noElement;
  ValueForm form = ValueForm::asIs;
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
  const xml::Document& document_;
  std::array<std::optional<NameId>, kNamespacePrefixes> ids_{};
  std::array<bool, kNamespacePrefixes> looked_{};
};

ResolvedPath resolveElementPath(std::string_view path, const xml::Document& document,
                                NamespaceIds& namespaces, std::string_view testedStep = {}) {
  ResolvedPath resolved;
  bool testFound = false;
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
    const bool tested = step == testedStep;
    testFound = testFound || tested;
    if (namespaceId && localNameId) {
      resolved.steps.push_back({*namespaceId, *localNameId, tested});
    } else {
      resolved.matchable = false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (!testedStep.empty() && !testFound) {
    throw std::runtime_error("field path '" + std::string(path) + "' has no step '" +
                             std::string(testedStep) + "' to test");
  }
  return resolved;
}

// An attribute is named after the last "@".
ResolvedPath resolveFieldPath(std::string_view path, const std::optional<StepTest>& test,
                              const xml::Document& document, NamespaceIds& namespaces) {
  const std::string_view testedStep = test ? std::string_view(test->step) : std::string_view();
  const std::size_t at = path.rfind('@');
  ResolvedPath resolved = resolveElementPath(path.substr(0, at), document, namespaces, testedStep);
  if (at != std::string_view::npos) resolved.attribute = std::string(path.substr(at + 1));
  if (test) {
    ResolvedTest& resolvedTest = resolved.test.emplace();
    resolvedTest.kind = test->kind;
    if (test->kind == StepTest::Kind::notFlagged) {
      ResolvedPath probe = resolveElementPath(test->probe, document, namespaces);
      resolvedTest.probe = std::move(probe.steps);
      resolvedTest.probeMatchable = probe.matchable;
    } else {
      resolvedTest.attribute = test->probe;
      resolvedTest.value = test->value;
    }
  }
  return resolved;
}

ResolvedField resolveField(const Field& field, const xml::Document& document,
                           NamespaceIds& namespaces) {
  ResolvedField resolved;
  resolved.path = resolveFieldPath(field.path, field.test, document, namespaces);
  if (field.fallback) {
    resolved.fallback =
        resolveFieldPath(field.fallback->path, field.fallback->test, document, namespaces);
    resolved.when = field.fallback->when;
  }
  resolved.form = field.form;
  return resolved;
}

bool matches(const Element& element, const Step& step) {
  return element.localNameId() == step.localNameId && element.namespaceId() == step.namespaceId;
}

// The first match of `steps` among the children of `parent`, each step going
// to the children of the previous one; the steps carry no test.
std::optional<Element> firstChildMatch(const Element& parent, const Step* step, const Step* end) {
  for (const Element child : parent.children()) {
    if (!matches(child, *step)) continue;
    if (step + 1 == end) return child;
    if (auto found = firstChildMatch(child, step + 1, end)) return found;
  }
  return std::nullopt;
}

// An XML Schema boolean true: "true" or "1", white space around it ignored.
bool isTrue(std::optional<std::string_view> text) {
  if (!text) return false;
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text->find_first_not_of(kSpace);
  if (first == std::string_view::npos) return false;
  const std::string_view word = text->substr(first, text->find_last_not_of(kSpace) - first + 1);
  return word == "true" || word == "1";
}

bool passes(const Element& element, const ResolvedTest& test) {
  if (test.kind == StepTest::Kind::attributeEquals) {
    return element.attribute(test.attribute) == std::optional<std::string_view>(test.value);
  }
  if (!test.probeMatchable || test.probe.empty()) return true;
  const Step* first = test.probe.data();
  const auto indicator = firstChildMatch(element, first, first + test.probe.size());
  return !(indicator && isTrue(indicator->text()));
}

// Matching one step of a path, the path's test included.
class StepMatcher {
 public:
  explicit StepMatcher(const ResolvedPath& path) : test_(path.test ? &*path.test : nullptr) {}

  bool operator()(const Element& element, const Step& step) const {
    return matches(element, step) && (!step.tested || passes(element, *test_));
  }

 private:
  const ResolvedTest* test_;
};

// Visits the matches of steps [step, end) among the children of `parent`, in
// order; stops as soon as `visit` returns true and then returns true itself.
template <typename Visit>
bool visitChildMatches(const Element& parent, const Step* step, const Step* end,
                       const StepMatcher& match, Visit& visit) {
  for (const Element child : parent.children()) {
    if (!match(child, *step)) continue;
    if (step + 1 == end ? visit(child) : visitChildMatches(child, step + 1, end, match, visit)) {
      return true;
    }
  }
  return false;
}

enum class Scope { anyDepth, fromElement };

// The ext:UBLExtensions element as a step, when the document uses both names.
std::optional<Step> extensionsStep(const xml::Document& document, NamespaceIds& namespaces) {
  const auto namespaceId = namespaces.forPrefix("ext", "ext:UBLExtensions");
  const auto localNameId = document.findName("UBLExtensions");
  if (!namespaceId || !localNameId) return std::nullopt;
  return Step{*namespaceId, *localNameId};
}

// Where a map looks for its first steps. UBL extension blocks (national tax
// breakdowns, signatures) stand before the document's own elements and reuse
// its element names, so a search at any depth passes over each of them and all
// it holds: otherwise an extension's cbc:ID would become the invoice number.
class Search {
 public:
  Search(const xml::Document& document, std::optional<Step> extensions)
      : document_(document), extensions_(extensions) {}

  // Visits the elements below `context` at any depth, in document order,
  // extension blocks left out, until `visit` returns true.
  template <typename Visit>
  void visitDescendants(const Element& context, Visit visit) const {
    // The elements inside `context` lie right after it in the document array,
    // so an extension block is passed over by jumping to the end of its subtree.
    for (std::uint32_t index = context.index() + 1; index < context.subtreeEnd();) {
      const Element candidate(document_, index);
      if (extensions_ && matches(candidate, *extensions_)) {
        index = candidate.subtreeEnd();
        continue;
      }
      if (visit(candidate)) return;
      ++index;
    }
  }

  // Visits the matches of `path` below `context`, in document order, until
  // `visit` returns true.
  template <typename Visit>
  void visitMatches(const Element& context, Scope scope, const ResolvedPath& path,
                    Visit visit) const {
    if (!path.matchable || path.steps.empty()) return;
    const StepMatcher match(path);
    const Step* first = path.steps.data();
    const Step* end = first + path.steps.size();
    const auto tryCandidate = [&](const Element& candidate) {
      if (!match(candidate, *first)) return false;
      return first + 1 == end ? visit(candidate)
                              : visitChildMatches(candidate, first + 1, end, match, visit);
    };
    if (scope == Scope::fromElement) {
      for (const Element child : context.children()) {
        if (tryCandidate(child)) return;
      }
      return;
    }
    visitDescendants(context, tryCandidate);
  }

  // The first match of each path (null: none) at any depth below `context`,
  // found in one walk rather than one walk per path. The paths of a map start
  // with a few names only, and what a walk per path would pass over again and
  // again can be long: a cross-industry invoice's header stands after its lines.
  std::vector<std::optional<Element>> firstMatchesAtAnyDepth(
      const Element& context, const std::vector<const ResolvedPath*>& paths) const {
    std::vector<std::optional<Element>> found(paths.size());
    // The paths still looked for, by their first step.
    struct Group {
      Step first;
      const ResolvedTest* test;  // the paths' test, when it applies to the first step
      std::vector<std::size_t> pending;
    };
    std::vector<Group> groups;
    std::size_t open = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const ResolvedPath* path = paths[i];
      if (!path || !path->matchable || path->steps.empty()) continue;
      const Step& first = path->steps.front();
      const ResolvedTest* test = first.tested ? &*path->test : nullptr;
      auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
        return g.first.namespaceId == first.namespaceId &&
               g.first.localNameId == first.localNameId && g.test == test;
      });
      if (group == groups.end()) group = groups.insert(groups.end(), Group{first, test, {}});
      group->pending.push_back(i);
      ++open;
    }
    if (open == 0) return found;
    visitDescendants(context, [&](const Element& candidate) {
      for (Group& group : groups) {
        if (group.pending.empty() || !matches(candidate, group.first)) continue;
        if (group.test && !passes(candidate, *group.test)) continue;
        auto& pending = group.pending;
        for (auto index = pending.begin(); index != pending.end();) {
          const ResolvedPath& path = *paths[*index];
          const Step* end = path.steps.data() + path.steps.size();
          std::optional<Element> match;
          auto take = [&](const Element& element) {
            match = element;
            return true;
          };
          if (path.steps.size() == 1) {
            match = candidate;
          } else {
            visitChildMatches(candidate, path.steps.data() + 1, end, StepMatcher(path), take);
          }
          if (match) {
            found[*index] = match;
            index = pending.erase(index);
            --open;
          } else {
            ++index;
          }
        }
      }
      return open == 0;
    });
    return found;
  }

  std::optional<Element> firstMatch(const Element& context, Scope scope,
                                    const ResolvedPath& path) const {
    std::optional<Element> found;
    visitMatches(context, scope, path, [&](const Element& element) {
      found = element;
      return true;
    });
    return found;
  }

 private:
  const xml::Document& document_;
  std::optional<Step> extensions_;  // nothing when the document has no extension block
};

// The value of a path whose element search gave `found`: the empty text when
// nothing matched, else the named attribute (empty when missing) or the text.
std::optional<std::string_view> valueAt(const std::optional<Element>& found,
                                        const ResolvedPath& path) {
  if (!found) return std::string_view();
  if (path.attribute) return found->attribute(*path.attribute).value_or(std::string_view());
  return found->text();
}

bool isEmptyCell(const std::optional<std::string_view>& value) { return !value || value->empty(); }

// A date of format 102 (CCYYMMDD) as YYYY-MM-DD; nothing for any other text.
std::optional<std::string> isoDate(const Element& element, std::string_view text) {
  if (element.attribute("format") != std::optional<std::string_view>("102")) return std::nullopt;
  if (text.size() != 8) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::string date;
  date.reserve(10);
  date.append(text.substr(0, 4)).append(1, '-').append(text.substr(4, 2)).append(1, '-');
  date.append(text.substr(6, 2));
  return date;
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
  std::vector<ResolvedField> fields;
  fields.reserve(map.fields.size());
  for (const Field& field : map.fields) fields.push_back(resolveField(field, document, namespaces));

  const Search search(document, extensionsStep(document, namespaces));

  ExtractedRows extracted;
  const std::vector<std::size_t> slots = labelSlots(map, extracted.labels);

  // A field's value, `find` giving the first match of its path and of its
  // fallback's.
  const auto fieldValue = [&](const ResolvedField& field,
                              const auto& find) -> std::optional<std::string_view> {
    const ResolvedPath* path = &field.path;
    std::optional<Element> found = find(*path);
    auto value = valueAt(found, *path);
    if (field.fallback && (field.when == Fallback::When::noElement ? !found : isEmptyCell(value))) {
      if (auto other = find(*field.fallback)) {
        path = &*field.fallback;
        found = other;
        value = valueAt(found, *path);
      }
    }
    if (field.form == ValueForm::cefactDate && found && value && !path->attribute) {
      if (auto date = isoDate(*found, *value)) return extracted.rewritten.emplace_front(*date);
    }
    return value;
  };

  // Fields in map order, so that a later field with a shared label wins.
  const Element top = document.root();
  if (!map.root) {
    std::vector<const ResolvedPath*> paths;  // each field's path, then its fallback
    paths.reserve(2 * fields.size());
    for (const ResolvedField& field : fields) {
      paths.push_back(&field.path);
      paths.push_back(field.fallback ? &*field.fallback : nullptr);
    }
    const auto found = search.firstMatchesAtAnyDepth(top, paths);
    RowValues row(extracted.labels.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      row[slots[i]] = fieldValue(fields[i], [&](const ResolvedPath& path) {
        return found[&path == &fields[i].path ? 2 * i : 2 * i + 1];
      });
    }
    extracted.rows.push_back(std::move(row));
  } else {
    search.visitMatches(top, Scope::anyDepth, resolveElementPath(*map.root, document, namespaces),
                        [&](const Element& rowElement) {
                          RowValues row(extracted.labels.size());
                          for (std::size_t i = 0; i < fields.size(); ++i) {
                            row[slots[i]] = fieldValue(fields[i], [&](const ResolvedPath& path) {
                              return search.firstMatch(rowElement, Scope::fromElement, path);
                            });
                          }
                          extracted.rows.push_back(std::move(row));
                          return false;
                        });
  }
  return extracted;
}

DocumentKind documentKind(const xml::Document& document) {
  const Element top = document.root();
  if (const auto kind = documentKind(top.namespaceName(), top.localName())) return *kind;
  NamespaceIds namespaces(document);
  std::optional<DocumentKind> found;
  Search(document, extensionsStep(document, namespaces))
      .visitDescendants(top, [&](const Element& element) {
        found = documentKind(element.namespaceName(), element.localName());
        return found.has_value();
      });
  return found.value_or(DocumentKind::invoice);
}

std::vector<std::string> columnLabels(const FieldMap& map) {
  std::vector<std::string> labels;
  labels.reserve(map.fields.size());
  for (const Field& field : map.fields) labels.push_back(field.label);
  return labels;
}

}  // namespace accbridge::parser
