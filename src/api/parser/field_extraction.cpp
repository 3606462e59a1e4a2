#include "api/parser/field_extraction.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace accbridge::parser {

namespace {

using xml::Element;
using xml::NameId;

// ---- A map's paths, read once -----------------------------------------------

// A stretch of the plan's steps: [first, last).
struct StepSpan {
  std::size_t first = 0;
  std::size_t last = 0;
};

// One step as the map writes it: its prefix's place in the prefix table and
// its local name's place in the plan's list of names.
struct PlannedStep {
  std::size_t prefix;
  std::size_t localName;
  bool tested;  // its elements must pass the path's test
};

struct PlannedTest {
  StepTest::Kind kind;
  StepSpan probe;         // notFlagged: the indicator's path below the element
  std::string attribute;  // attributeEquals
  std::string value;
};

struct PlannedPath {
  StepSpan steps;
  std::optional<std::string> attribute;
  std::optional<std::size_t> test;  // its place among the plan's tests
};

struct PlannedField {
  std::size_t path;  // its place among the plan's paths
  std::optional<std::size_t> fallback;
  Fallback::When when;
  ValueForm form;
  std::size_t slot;  // the place of its label in a row
};

// ---- The same, resolved against one document's names ------------------------

struct Step {
  NameId namespaceId;
  NameId localNameId;
  bool tested = false;  // its elements must pass the path's test
};

struct StepRange {
  const Step* first = nullptr;
  const Step* last = nullptr;
  bool empty() const { return first == last; }
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

struct ResolvedTest {
  StepTest::Kind kind;
  StepRange probe;
  bool probeMatchable = true;
  std::string_view attribute;
  std::string_view value;
};

// A name the document never uses cannot match, which makes the whole path
// unmatchable.
struct ResolvedPath {
  StepRange steps;
  std::optional<std::string_view> attribute;
  bool matchable = true;
  const ResolvedTest* test = nullptr;
};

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
  const auto indicator = firstChildMatch(element, test.probe.first, test.probe.last);
  return !(indicator && isTrue(indicator->text()));
}

// Matching one step of a path, the path's test included.
class StepMatcher {
 public:
  explicit StepMatcher(const ResolvedPath& path) : test_(path.test) {}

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

constexpr std::string_view kExtensionsPrefix = "ext";
constexpr std::string_view kExtensions = "UBLExtensions";

// The namespace name of a prefix of the prefix table.
std::string_view namespaceOf(std::string_view prefix) {
  for (const auto& entry : namespacePrefixes()) {
    if (entry.first == prefix) return entry.second;
  }
  return {};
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
    const Step* first = path.steps.first;
    const Step* end = path.steps.last;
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

// The first match of each of a set of paths at any depth below an element
// (nothing: none), found in one walk rather than one walk per path. The paths
// of a map start with a few names only, and what a walk per path would pass
// over again and again can be long: a cross-industry invoice's header stands
// after its lines.
class FirstMatches {
 public:
  explicit FirstMatches(std::vector<const ResolvedPath*> paths) : paths_(std::move(paths)) {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      const ResolvedPath* path = paths_[i];
      if (!path || !path->matchable || path->steps.empty()) continue;
      const Step& first = *path->steps.first;
      const ResolvedTest* test = first.tested ? path->test : nullptr;
      auto group = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) {
        return g.first.namespaceId == first.namespaceId &&
               g.first.localNameId == first.localNameId && g.test == test;
      });
      if (group == groups_.end()) group = groups_.insert(groups_.end(), Group{first, test, {}, 0});
      group->members.push_back(i);
      ++matchable_;
    }
    found_.resize(paths_.size());
  }

  // The matches below `context`, by the paths' places; valid until the next
  // search.
  const std::vector<std::optional<Element>>& find(const Search& search, const Element& context) {
    std::fill(found_.begin(), found_.end(), std::nullopt);
    std::size_t open = matchable_;
    if (open == 0) return found_;
    for (Group& group : groups_) group.missing = group.members.size();
    Group* const groups = groups_.data();
    Group* const groupsEnd = groups + groups_.size();
    const auto tryCandidate = [&](const Element& candidate) {
      const NameId localNameId = candidate.localNameId();
      for (Group* group = groups; group != groupsEnd; ++group) {
        if (group->first.localNameId != localNameId || group->missing == 0 ||
            group->first.namespaceId != candidate.namespaceId()) {
          continue;
        }
        if (group->test && !passes(candidate, *group->test)) continue;
        for (const std::size_t index : group->members) {
          std::optional<Element>& found = found_[index];
          if (found) continue;
          const ResolvedPath& path = *paths_[index];
          if (path.steps.size() == 1) {
            found = candidate;
          } else {
            auto take = [&](const Element& element) {
              found = element;
              return true;
            };
            visitChildMatches(candidate, path.steps.first + 1, path.steps.last, StepMatcher(path),
                              take);
          }
          if (found) {
            --group->missing;
            --open;
          }
        }
      }
      return open == 0;
    };
    search.visitDescendants(context, tryCandidate);
    return found_;
  }

 private:
  // The paths looked for, by their first step.
  struct Group {
    Step first;
    const ResolvedTest* test;  // the paths' test, when it applies to the first step
    std::vector<std::size_t> members;
    std::size_t missing = 0;  // members not found yet in the current search
  };
  std::vector<const ResolvedPath*> paths_;
  std::vector<Group> groups_;
  std::size_t matchable_ = 0;
  std::vector<std::optional<Element>> found_;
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

}  // namespace

// ---- FieldExtractor ---------------------------------------------------------

struct FieldExtractor::Plan {
  explicit Plan(const FieldMap& map);

  std::vector<PlannedStep> steps;
  std::vector<PlannedTest> tests;
  std::vector<PlannedPath> paths;
  std::vector<PlannedField> fields;
  std::optional<StepSpan> root;
  // Every local name the steps use, once; the prefixes they use.
  std::vector<std::string> localNames;
  std::array<bool, kNamespacePrefixes> prefixUsed{};
  PlannedStep extensions{};  // ext:UBLExtensions
  // The labels without repeats, in the order they first appear.
  std::vector<std::string> labels;

 private:
  std::size_t prefixIndex(std::string_view prefix, std::string_view path);
  std::size_t nameIndex(std::string_view localName);
  std::size_t labelSlot(const std::string& label);
  StepSpan planElementPath(std::string_view path, std::string_view testedStep = {});
  std::size_t planFieldPath(std::string_view path, const std::optional<StepTest>& test);
};

FieldExtractor::Plan::Plan(const FieldMap& map) {
  fields.reserve(map.fields.size());
  for (const Field& field : map.fields) {
    PlannedField planned{planFieldPath(field.path, field.test), std::nullopt,
                         Fallback::When::noElement, field.form, labelSlot(field.label)};
    if (field.fallback) {
      planned.fallback = planFieldPath(field.fallback->path, field.fallback->test);
      planned.when = field.fallback->when;
    }
    fields.push_back(planned);
  }
  if (map.root) root = planElementPath(*map.root);
  extensions = {prefixIndex(kExtensionsPrefix, "ext:UBLExtensions"), nameIndex(kExtensions), false};
}

std::size_t FieldExtractor::Plan::prefixIndex(std::string_view prefix, std::string_view path) {
  const auto& prefixes = namespacePrefixes();
  for (std::size_t i = 0; i < prefixes.size(); ++i) {
    if (prefixes[i].first != prefix) continue;
    prefixUsed[i] = true;
    return i;
  }
  throw std::runtime_error("unknown prefix '" + std::string(prefix) + "' in field path '" +
                           std::string(path) + "'");
}

std::size_t FieldExtractor::Plan::nameIndex(std::string_view localName) {
  const auto found = std::find(localNames.begin(), localNames.end(), localName);
  if (found != localNames.end()) return static_cast<std::size_t>(found - localNames.begin());
  localNames.emplace_back(localName);
  return localNames.size() - 1;
}

// Where a field's value goes: the slot of its label, the first field with
// that label having made the slot.
std::size_t FieldExtractor::Plan::labelSlot(const std::string& label) {
  std::size_t slot = 0;
  while (slot < labels.size() && labels[slot] != label) ++slot;
  if (slot == labels.size()) labels.push_back(label);
  return slot;
}

StepSpan FieldExtractor::Plan::planElementPath(std::string_view path, std::string_view testedStep) {
  StepSpan span{steps.size(), steps.size()};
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
    const std::size_t prefix = prefixIndex(step.substr(0, colon), path);
    const bool tested = step == testedStep;
    testFound = testFound || tested;
    steps.push_back({prefix, nameIndex(step.substr(colon + 1)), tested});
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (!testedStep.empty() && !testFound) {
    throw std::runtime_error("field path '" + std::string(path) + "' has no step '" +
                             std::string(testedStep) + "' to test");
  }
  span.last = steps.size();
  return span;
}

// An attribute is named after the last "@".
std::size_t FieldExtractor::Plan::planFieldPath(std::string_view path,
                                                const std::optional<StepTest>& test) {
  const std::string_view testedStep = test ? std::string_view(test->step) : std::string_view();
  const std::size_t at = path.rfind('@');
  PlannedPath planned;
  planned.steps = planElementPath(path.substr(0, at), testedStep);
  if (at != std::string_view::npos) planned.attribute = std::string(path.substr(at + 1));
  if (test) {
    PlannedTest plannedTest{test->kind, {}, {}, {}};
    if (test->kind == StepTest::Kind::notFlagged) {
      plannedTest.probe = planElementPath(test->probe);
    } else {
      plannedTest.attribute = test->probe;
      plannedTest.value = test->value;
    }
    planned.test = tests.size();
    tests.push_back(std::move(plannedTest));
  }
  paths.push_back(std::move(planned));
  return paths.size() - 1;
}

FieldExtractor::FieldExtractor(const FieldMap& map) : plan_(std::make_unique<const Plan>(map)) {}
FieldExtractor::~FieldExtractor() = default;
FieldExtractor::FieldExtractor(FieldExtractor&&) noexcept = default;
FieldExtractor& FieldExtractor::operator=(FieldExtractor&&) noexcept = default;

// The plan in one document's names, each name looked up once. A step whose
// name the document lacks keeps an id no element has, and a path with such a
// step cannot match. Built in place: the paths point into the steps and tests.
struct FieldExtractor::Resolved {
  Resolved(const Plan& plan, const xml::Document& document);
  Resolved(const Resolved&) = delete;
  Resolved& operator=(const Resolved&) = delete;

  bool known(const PlannedStep& step) const {
    return namespaceIds[step.prefix] && localNameIds[step.localName];
  }
  StepRange range(StepSpan span) const {
    return StepRange{steps.data() + span.first, steps.data() + span.last};
  }
  bool matchable(StepSpan span) const;
  std::optional<Step> resolved(const PlannedStep& step) const;

  // A field's value, `find` giving the first match of its path and of its
  // fallback's; a rewritten date is kept in `extracted`.
  template <typename Find>
  std::optional<std::string_view> fieldValue(const PlannedField& field, const Find& find,
                                             ExtractedRows& extracted) const;
  // A map without root: one row, each field's first match at any depth.
  RowValues headerRow(const Element& top, ExtractedRows& extracted) const;
  // A map with a root: a row for every root element, fields below it.
  void bodyRows(const Element& top, ExtractedRows& extracted) const;

  const Plan& plan;
  std::array<std::optional<NameId>, kNamespacePrefixes> namespaceIds;
  std::vector<std::optional<NameId>> localNameIds;
  std::vector<Step> steps;
  std::vector<ResolvedTest> tests;
  std::vector<ResolvedPath> paths;
  std::optional<Search> search;
};

FieldExtractor::Resolved::Resolved(const Plan& plan, const xml::Document& document) : plan(plan) {
  for (std::size_t i = 0; i < kNamespacePrefixes; ++i) {
    if (plan.prefixUsed[i]) namespaceIds[i] = document.findName(namespacePrefixes()[i].second);
  }
  localNameIds.reserve(plan.localNames.size());
  for (const std::string& name : plan.localNames) localNameIds.push_back(document.findName(name));
  steps.reserve(plan.steps.size());
  for (const PlannedStep& step : plan.steps) {
    steps.push_back(resolved(step).value_or(Step{0, 0, step.tested}));
  }
  tests.reserve(plan.tests.size());
  for (const PlannedTest& test : plan.tests) {
    tests.push_back(
        {test.kind, range(test.probe), matchable(test.probe), test.attribute, test.value});
  }
  paths.reserve(plan.paths.size());
  for (const PlannedPath& path : plan.paths) {
    paths.push_back(
        {range(path.steps),
         path.attribute ? std::optional<std::string_view>(*path.attribute) : std::nullopt,
         matchable(path.steps), path.test ? &tests[*path.test] : nullptr});
  }
  search.emplace(document, resolved(plan.extensions));
}

bool FieldExtractor::Resolved::matchable(StepSpan span) const {
  return std::all_of(plan.steps.begin() + static_cast<std::ptrdiff_t>(span.first),
                     plan.steps.begin() + static_cast<std::ptrdiff_t>(span.last),
                     [this](const PlannedStep& step) { return known(step); });
}

std::optional<Step> FieldExtractor::Resolved::resolved(const PlannedStep& step) const {
  if (!known(step)) return std::nullopt;
  return Step{*namespaceIds[step.prefix], *localNameIds[step.localName], step.tested};
}

template <typename Find>
std::optional<std::string_view> FieldExtractor::Resolved::fieldValue(
    const PlannedField& field, const Find& find, ExtractedRows& extracted) const {
  const ResolvedPath* path = &paths[field.path];
  std::optional<Element> found = find(*path);
  auto value = valueAt(found, *path);
  if (field.fallback && (field.when == Fallback::When::noElement ? !found : isEmptyCell(value))) {
    if (auto other = find(paths[*field.fallback])) {
      path = &paths[*field.fallback];
      found = other;
      value = valueAt(found, *path);
    }
  }
  if (field.form == ValueForm::cefactDate && found && value && !path->attribute) {
    if (auto date = isoDate(*found, *value)) return extracted.rewritten.emplace_front(*date);
  }
  return value;
}

RowValues FieldExtractor::Resolved::headerRow(const Element& top, ExtractedRows& extracted) const {
  std::vector<const ResolvedPath*> wanted;  // each field's path, then its fallback
  wanted.reserve(2 * plan.fields.size());
  for (const PlannedField& field : plan.fields) {
    wanted.push_back(&paths[field.path]);
    wanted.push_back(field.fallback ? &paths[*field.fallback] : nullptr);
  }
  FirstMatches firstMatches(std::move(wanted));
  const auto& found = firstMatches.find(*search, top);
  RowValues row(extracted.labels.size());
  for (std::size_t i = 0; i < plan.fields.size(); ++i) {
    const PlannedField& field = plan.fields[i];
    const auto find = [&](const ResolvedPath& path) {
      return found[&path == &paths[field.path] ? 2 * i : 2 * i + 1];
    };
    row[field.slot] = fieldValue(field, find, extracted);
  }
  return row;
}

void FieldExtractor::Resolved::bodyRows(const Element& top, ExtractedRows& extracted) const {
  const ResolvedPath root{range(*plan.root), std::nullopt, matchable(*plan.root), nullptr};
  search->visitMatches(top, Scope::anyDepth, root, [&](const Element& rowElement) {
    RowValues row(extracted.labels.size());
    const auto find = [&](const ResolvedPath& path) {
      return search->firstMatch(rowElement, Scope::fromElement, path);
    };
    for (const PlannedField& field : plan.fields)
      row[field.slot] = fieldValue(field, find, extracted);
    extracted.rows.push_back(std::move(row));
    return false;
  });
}

ExtractedRows FieldExtractor::extract(const xml::Document& document) const {
  return extract(document, document.root());
}

// Fields in map order, so that a later field with a shared label wins.
ExtractedRows FieldExtractor::extract(const xml::Document& document, const Element& top) const {
  const Resolved resolved(*plan_, document);
  ExtractedRows extracted;
  extracted.labels = plan_->labels;
  if (plan_->root) {
    resolved.bodyRows(top, extracted);
  } else {
    extracted.rows.push_back(resolved.headerRow(top, extracted));
  }
  return extracted;
}

ExtractedRows extractRows(const FieldMap& map, const xml::Document& document) {
  return FieldExtractor(map).extract(document);
}

ExtractedRows extractRows(const FieldMap& map, const xml::Document& document, const Element& top) {
  return FieldExtractor(map).extract(document, top);
}

// Most files are the invoice itself and need no search; an envelope is
// searched only up to its first document, which usually stands near its
// start.
DecidingElement decidingElement(const xml::Document& document) {
  const Element top = document.root();
  if (const auto found = documentElement(top.namespaceName(), top.localName())) {
    return {top, found->kind};
  }
  const auto namespaceId = document.findName(namespaceOf(kExtensionsPrefix));
  const auto localNameId = document.findName(kExtensions);
  std::optional<DecidingElement> deciding;
  Search(document, namespaceId && localNameId
                       ? std::optional<Step>(Step{*namespaceId, *localNameId})
                       : std::nullopt)
      .visitDescendants(top, [&](const Element& element) {
        if (const auto found = documentElement(element.namespaceName(), element.localName())) {
          deciding = DecidingElement{element, found->kind};
        }
        return deciding.has_value();
      });
  return deciding.value_or(DecidingElement{top, DocumentKind::invoice});
}

std::vector<std::string> columnLabels(const FieldMap& map) {
  std::vector<std::string> labels;
  labels.reserve(map.fields.size());
  for (const Field& field : map.fields) labels.push_back(field.label);
  return labels;
}

}  // namespace accbridge::parser
