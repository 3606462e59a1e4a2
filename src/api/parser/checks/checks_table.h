#pragma once

// The invoice checks as a table: checks.csv, one record per broken rule at
// each place it breaks, errors first, then warnings; within a level in
// document order of the places, then in the order of the rules.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/parser/checks/model_pattern.h"
#include "api/parser/checks/names.h"
#include "api/parser/checks/pattern.h"
#include "api/parser/field_map.h"
#include "api/parser/prepared_csv.h"
#include "xml/xml_document.h"

namespace accbridge::parser {

const std::vector<std::string>& checksColumns();

// checks.csv for the document, which the parser has recognised as an invoice
// of `kind`: the checks that apply, run on the tree the tables are read
// from.
PreparedCsv checksCsv(const xml::Document& document, DocumentKind kind);

namespace checks {

// The patterns that apply to a document, in the order their faults at one
// place are reported, and those of them made for the document, which the
// list points to (so it is neither copied nor moved).
class DocumentPatterns {
 public:
  DocumentPatterns(const DocumentNames& names, const xml::Document& document, DocumentKind kind);
  DocumentPatterns(const DocumentPatterns&) = delete;
  DocumentPatterns& operator=(const DocumentPatterns&) = delete;

  const std::vector<const Pattern*>& list() const { return list_; }

 private:
  std::optional<ModelPattern> model_;
  std::unique_ptr<Pattern> croatian_;
  std::vector<const Pattern*> list_;
};

}  // namespace checks

}  // namespace accbridge::parser
