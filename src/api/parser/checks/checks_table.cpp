#include "api/parser/checks/checks_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/cii_syntax_rules.h"
#include "api/parser/checks/code_list_rules.h"
#include "api/parser/checks/croatian_patterns.h"
#include "api/parser/checks/dispatch.h"
#include "api/parser/checks/location.h"
#include "api/parser/checks/model_pattern.h"
#include "api/parser/checks/model_rules.h"
#include "api/parser/checks/names.h"
#include "api/parser/checks/pattern.h"
#include "api/parser/checks/rule.h"
#include "api/parser/checks/ubl_syntax_rules.h"
#include "api/utils/csv_table_writer.h"
#include "text/byte_buffer.h"
#include "text/utf8.h"

namespace accbridge::parser {

namespace {

using namespace checks;

struct Fault {
  std::uint32_t place;  // the context element's index: document order
  std::size_t pattern;  // the pattern's place in the list run
  RuleSet set;
  Broken broken;
};

constexpr std::uint32_t kNone = 0xFFFFFFFFU;

// A context the walk found: element indexes, so that a document of many
// contexts keeps a small record of each.
struct Place {
  std::uint32_t element;
  std::uint32_t parent;  // kNone for the document element
  std::uint32_t grandparent;
  std::uint8_t pattern;
  Group group;
};

const char* levelLabel(Level level) { return level == Level::error ? "greška" : "upozorenje"; }
const char* setLabel(RuleSet set) { return set == RuleSet::en16931 ? "EN 16931" : "HR CIUS 2025"; }

// The label record, then one record per fault. The ids and labels are the
// bridge's own ASCII and the place is made of XML names, slashes, brackets
// and digits: none of them needs quotes. The place and the description hold
// the document's text, so those two are checked to be UTF-8, as every field
// of a table is.
PreparedCsv checkRecords(const xml::Document& document, const std::vector<Fault>& faults) {
  PreparedCsv csv;
  const std::vector<std::string_view> labels(checksColumns().begin(), checksColumns().end());
  if (!appendPreparedRecord(csv, labels)) return csv;
  text::ByteBuffer records;
  Locations locations(document);
  for (const Fault& fault : faults) {
    const std::string& location = locations.of(xml::Element(document, fault.place));
    if (!text::isValidUtf8(location) || !text::isValidUtf8(fault.broken.description)) {
      csv.failure = "a value is not valid UTF-8 text";
      break;
    }
    for (const std::string_view plain :
         {std::string_view(fault.broken.id), std::string_view(levelLabel(fault.broken.level)),
          std::string_view(setLabel(fault.set)), std::string_view(location)}) {
      records.append(plain);
      records.append(';');
    }
    CsvTableWriter::appendField(records, fault.broken.description);
    records.append("\r\n");
  }
  csv.bytes += records.view();
  return csv;
}

}  // namespace

const std::vector<std::string>& checksColumns() {
  static const std::vector<std::string> columns = {"Oznaka pravila", "Razina", "Skup pravila",
                                                   "Mjesto", "Opis"};
  return columns;
}

namespace checks {

DocumentPatterns::DocumentPatterns(const DocumentNames& names, const xml::Document& document,
                                   DocumentKind kind) {
  if (kind == DocumentKind::crossIndustryInvoice) {
    model_.emplace(ciiBinding(), ciiModelRules());
    list_ = {&*model_, &ciiSyntaxPattern(), &ciiCodeListPattern()};
  } else {
    model_.emplace(ublBinding(), modelRules());
    list_ = {&*model_, &ublSyntaxPattern(), &ublCodeListPattern()};
    croatian_ = addCroatianPatterns(names, document.root(), list_);
  }
}

}  // namespace checks

PreparedCsv checksCsv(const xml::Document& document, DocumentKind kind) {
  const DocumentNames names(document);
  const DocumentPatterns documentPatterns(names, document, kind);
  const std::vector<const Pattern*>& patterns = documentPatterns.list();
  const Dispatch dispatch(patterns, document);
  // One walk over every element, keeping the elements above the current one,
  // finds each element's group in each pattern that can have it once; the
  // rules run after it, when every line is known to the rules that add the
  // lines up, and the model pattern has read the document's tax categories
  // and parties from the elements the walk showed it.
  std::vector<Place> places;
  std::vector<xml::Element> lines;
  std::vector<xml::Element> ancestors;
  const auto count = static_cast<std::uint32_t>(document.elementCount());
  for (std::uint32_t i = 0; i < count; ++i) {
    const xml::Element element(document, i);
    while (!ancestors.empty() && ancestors.back().subtreeEnd() <= i) ancestors.pop_back();
    for (PatternMask asked = dispatch.patternsFor(names, element); asked != 0; asked &= asked - 1) {
      const std::size_t p = lowestPattern(asked);
      const std::optional<Group> group = patterns[p]->groupOf(names, element, ancestors);
      if (!group) continue;
      const std::size_t depth = ancestors.size();
      places.push_back({i, depth >= 1 ? ancestors[depth - 1].index() : kNone,
                        depth >= 2 ? ancestors[depth - 2].index() : kNone,
                        static_cast<std::uint8_t>(p), *group});
      if (patterns[p]->linesAre(*group)) lines.push_back(element);
    }
    ancestors.push_back(element);
  }
  std::vector<Fault> faults;
  std::vector<Broken> broken;
  const auto elementAt = [&](std::uint32_t index) -> std::optional<xml::Element> {
    if (index == kNone) return std::nullopt;
    return xml::Element(document, index);
  };
  for (const Place& place : places) {
    const Site site{document,
                    names,
                    document.root(),
                    xml::Element(document, place.element),
                    elementAt(place.parent),
                    elementAt(place.grandparent),
                    lines};
    const Pattern& pattern = *patterns[place.pattern];
    broken.clear();
    pattern.run(place.group, site, broken);
    for (Broken& rule : broken) {
      faults.push_back({place.element, place.pattern, pattern.ruleSet(), std::move(rule)});
    }
  }
  std::stable_sort(faults.begin(), faults.end(), [](const Fault& a, const Fault& b) {
    if (a.broken.level != b.broken.level) return a.broken.level < b.broken.level;
    if (a.place != b.place) return a.place < b.place;
    if (a.pattern != b.pattern) return a.pattern < b.pattern;
    return a.broken.order < b.broken.order;
  });
  return checkRecords(document, faults);
}

}  // namespace accbridge::parser
