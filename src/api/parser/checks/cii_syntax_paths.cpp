#include "api/parser/checks/cii_syntax_paths.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace accbridge::parser::checks::cii_syntax {

namespace {

// The local names of the rules' paths, found by a child's name in one probe
// or two: an open-addressed table of a power-of-two size, hashed from the
// name's length and its first and last bytes, so that a look costs a few
// loads and one comparison, not a general string hash.
class LocalTable {
 public:
  LocalTable() {
    slots_.fill(kEmpty);
    for (std::size_t i = 0; i < kLocalNames.size(); ++i) {
      std::size_t slot = hash(kLocalNames[i]);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & kMask;
      slots_[slot] = static_cast<std::uint16_t>(i);
    }
  }

  bool find(std::string_view name, Local& local) const {
    for (std::size_t slot = hash(name);; slot = (slot + 1) & kMask) {
      const std::uint16_t index = slots_[slot];
      if (index == kEmpty) return false;
      if (kLocalNames[index] == name) {
        local = static_cast<Local>(index);
        return true;
      }
    }
  }

 private:
  static constexpr std::size_t kSize = 2048;  // over four times the names: short probes
  static constexpr std::size_t kMask = kSize - 1;
  static constexpr std::uint16_t kEmpty = 0xFFFF;
  static_assert(static_cast<std::size_t>(Local::count) * 4 <= kSize, "the table is too full");

  static std::size_t hash(std::string_view name) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (name.size() >= 8) {
      // Most names are longer: two loads of a fixed size.
      std::memcpy(&head, name.data(), 8);
      std::memcpy(&tail, name.data() + name.size() - 8, 8);
    } else {
      for (std::size_t i = 0; i < name.size(); ++i) {
        head |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
      }
      tail = head;
    }
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ name.size();
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(h >> 40) & kMask;
  }

  std::array<std::uint16_t, kSize> slots_;
};

// The rules' paths, looked up by their first step: each group's paths
// grouped by the local name they start with, so that an element's children
// are each looked up once whatever the number of rules.
class PathIndex {
 public:
  PathIndex() {
    knowSteps();
    for (std::size_t g = 0; g < kGroups.size(); ++g) {
      const SyntaxGroup& syntaxGroup = kGroups[g];
      Starts& starts = starts_[g];
      starts.first.assign(kLocals + 1, 0);
      for (std::size_t p = 0; p < syntaxGroup.pathCount; ++p) {
        const SyntaxPath& path = syntaxGroup.paths[p];
        if (path.length > 0) ++starts.first[static_cast<std::size_t>(path.steps[0].local) + 1];
      }
      for (std::size_t l = 0; l < kLocals; ++l) starts.first[l + 1] += starts.first[l];
      starts.paths.assign(starts.first.back(), 0);
      Rules& rules = rules_[g];
      rules.byPath.assign(syntaxGroup.pathCount, {});
      for (std::size_t r = 0; r < syntaxGroup.ruleCount; ++r) {
        const SyntaxRule& rule = syntaxGroup.rules[r];
        const auto index = static_cast<std::uint8_t>(r);
        if (rule.form == Form::custom || rule.form == Form::present ||
            rule.form == Form::exactlyOne) {
          rules.always.push_back(index);
        } else {
          rules.byPath[rule.path].push_back(index);
        }
      }
      for (std::size_t p = 0; p < syntaxGroup.pathCount; ++p) {
        if (syntaxGroup.paths[p].length == 0)
          rules.ownAttributes.push_back(static_cast<std::uint8_t>(p));
      }
      attributesOnly_[g] = true;
      for (std::size_t r = 0; r < syntaxGroup.ruleCount; ++r) {
        const SyntaxRule& rule = syntaxGroup.rules[r];
        if (rule.form == Form::custom) {
          // Of the hand-written rules, only the one on a quantity's unit
          // reads nothing but an attribute of the context's own.
          if (rule.custom != Custom::dt033) attributesOnly_[g] = false;
        } else if (rule.form != Form::absent || syntaxGroup.paths[rule.path].length != 0) {
          attributesOnly_[g] = false;
        }
      }
      std::vector<std::uint16_t> next(starts.first.begin(), starts.first.end() - 1);
      for (std::size_t p = 0; p < syntaxGroup.pathCount; ++p) {
        const SyntaxPath& path = syntaxGroup.paths[p];
        if (path.length == 0) continue;
        starts.paths[next[static_cast<std::size_t>(path.steps[0].local)]++] =
            static_cast<std::uint8_t>(p);
      }
    }
  }

  // The element's name as a step of the rules' paths, if any path has it.
  // A name of the checks' list is known by one look in the document's
  // table; any other is read and hashed.
  bool stepOf(const DocumentNames& names, const xml::Element& element, StepSpace& space,
              Local& local) const {
    if (const std::optional<Name> name = names.nameOf(element)) {
      const KnownStep& known = knownSteps_[static_cast<std::size_t>(*name)];
      space = known.space;
      local = known.local;
      return known.step;
    }
    if (names.in(element, Space::ram)) {
      space = StepSpace::ram;
    } else if (names.in(element, Space::udt)) {
      space = StepSpace::udt;
    } else {
      return false;
    }
    return locals_.find(element.localName(), local);
  }

  // Whether every rule of the group forbids an attribute of the context's
  // own (the unit of a quantity included, which groupOf looks at itself).
  bool attributesOnly(std::size_t group) const { return attributesOnly_[group]; }

  // The group's paths to an attribute of the context's own.
  const std::vector<std::uint8_t>& ownAttributes(std::size_t group) const {
    return rules_[group].ownAttributes;
  }
  // The group's rules that may break when nothing is found.
  const std::vector<std::uint8_t>& rulesAlways(std::size_t group) const {
    return rules_[group].always;
  }
  // The group's other rules that count the path: they keep while it
  // reaches nothing.
  const std::vector<std::uint8_t>& rulesOf(std::size_t group, std::size_t path) const {
    return rules_[group].byPath[path];
  }

  // The group's paths whose first step is that name.
  std::pair<const std::uint8_t*, const std::uint8_t*> startingWith(std::size_t group,
                                                                   Local local) const {
    const Starts& starts = starts_[group];
    const auto l = static_cast<std::size_t>(local);
    return {starts.paths.data() + starts.first[l], starts.paths.data() + starts.first[l + 1]};
  }

 private:
  static constexpr std::size_t kLocals = static_cast<std::size_t>(Local::count);
  struct Starts {
    std::vector<std::uint16_t> first;  // by local name: where its paths start in `paths`
    std::vector<std::uint8_t> paths;
  };
  // A name of the checks' list as a step, worked out once.
  struct KnownStep {
    bool step = false;
    StepSpace space = StepSpace::ram;
    Local local = Local::count;
  };
  void knowSteps() {
    struct Spelling {
      Space space;
      std::string_view local;
    };
    static constexpr Spelling kSpellings[] = {
#define ACCBRIDGE_NAME_SPELLING(space, local) {Space::space, #local},
        ACCBRIDGE_CHECK_NAMES(ACCBRIDGE_NAME_SPELLING)
#undef ACCBRIDGE_NAME_SPELLING
    };
    static_assert(std::size(kSpellings) == static_cast<std::size_t>(Name::count),
                  "a spelling for each name");
    for (std::size_t n = 0; n < knownSteps_.size(); ++n) {
      KnownStep& known = knownSteps_[n];
      if (kSpellings[n].space == Space::ram) {
        known.space = StepSpace::ram;
      } else if (kSpellings[n].space == Space::udt) {
        known.space = StepSpace::udt;
      } else {
        continue;
      }
      known.step = locals_.find(kSpellings[n].local, known.local);
    }
  }

  LocalTable locals_;
  std::array<KnownStep, static_cast<std::size_t>(Name::count)> knownSteps_{};
  std::array<Starts, kGroups.size()> starts_;
  std::array<bool, kGroups.size()> attributesOnly_{};
  struct Rules {
    std::vector<std::uint8_t> ownAttributes;
    std::vector<std::uint8_t> always;
    std::vector<std::vector<std::uint8_t>> byPath;
  };
  std::array<Rules, kGroups.size()> rules_;
};

const PathIndex& pathIndex() {
  static const PathIndex index;
  return index;
}

// Adds to each path's count the elements (or attributes) it reaches at
// `step` below `parent`, for the paths among `candidates` whose earlier
// steps led to `parent`.
void countFrom(const DocumentNames& names, const PathIndex& index, const SyntaxGroup& group,
               const xml::Element& parent, std::size_t step, const std::uint8_t* candidates,
               std::size_t candidateCount, Tally& tally) {
  for (const xml::Element child : parent.children()) {
    StepSpace space;
    Local local;
    if (!index.stepOf(names, child, space, local)) continue;
    std::array<std::uint8_t, 256> next;
    std::size_t nextCount = 0;
    for (std::size_t i = 0; i < candidateCount; ++i) {
      const SyntaxPath& path = group.paths[candidates[i]];
      if (path.steps[step].local != local || path.steps[step].space != space) continue;
      if (path.length == step + 1) {
        if (path.attribute.empty() || child.attribute(path.attribute)) tally.add(candidates[i]);
      } else {
        next[nextCount++] = candidates[i];
      }
    }
    if (nextCount > 0)
      countFrom(names, index, group, child, step + 1, next.data(), nextCount, tally);
  }
}

// One look at each child, and further down only where a path leads.
}  // namespace

void countPaths(const DocumentNames& names, std::size_t groupIndex, const xml::Element& node,
                Tally& tally) {
  const SyntaxGroup& group = kGroups[groupIndex];
  const PathIndex& index = pathIndex();
  std::fill_n(tally.counts.begin(), group.pathCount, 0);
  for (const std::uint8_t p : index.ownAttributes(groupIndex)) {
    if (node.attribute(group.paths[p].attribute)) tally.add(p);
  }
  for (const xml::Element child : node.children()) {
    StepSpace space;
    Local local;
    if (!index.stepOf(names, child, space, local)) continue;
    const auto [begin, end] = index.startingWith(groupIndex, local);
    if (begin == end) continue;
    std::array<std::uint8_t, 256> next;
    std::size_t nextCount = 0;
    for (const std::uint8_t* p = begin; p != end; ++p) {
      const SyntaxPath& path = group.paths[*p];
      if (path.steps[0].space != space) continue;
      if (path.length == 1) {
        if (path.attribute.empty() || child.attribute(path.attribute)) tally.add(*p);
      } else {
        next[nextCount++] = *p;
      }
    }
    if (nextCount > 0) countFrom(names, index, group, child, 1, next.data(), nextCount, tally);
  }
}

bool attributesOnly(std::size_t group) { return pathIndex().attributesOnly(group); }

bool anyOwnAttribute(std::size_t context, const xml::Element& element) {
  // Most such leaves hold no attribute, or one: the element's attributes
  // are read once, each name compared with the group's few.
  const SyntaxGroup& group = kGroups[context];
  const std::vector<std::uint8_t>& own = pathIndex().ownAttributes(context);
  bool any = false;
  element.eachAttribute([&](xml::NameId space, xml::NameId, std::string_view) {
    if (space == xml::Document::kNoNamespace) any = true;
  });
  if (!any) return false;
  for (const std::uint8_t p : own) {
    if (element.attribute(group.paths[p].attribute)) return true;
  }
  return false;
}

const std::vector<std::uint8_t>& rulesAlways(std::size_t group) {
  return pathIndex().rulesAlways(group);
}

const std::vector<std::uint8_t>& rulesOf(std::size_t group, std::size_t path) {
  return pathIndex().rulesOf(group, path);
}

}  // namespace accbridge::parser::checks::cii_syntax
