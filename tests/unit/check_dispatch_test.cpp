#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/parser/checks/checks_table.h"
#include "api/parser/checks/dispatch.h"
#include "api/parser/checks/location.h"
#include "api/parser/field_map.h"
#include "xml/xml_reader.h"

namespace accbridge::parser::checks {
namespace {

// The official test documents (each case an invoice inside a test set) and
// the published samples.
std::vector<std::filesystem::path> sharedDocuments() {
  const std::filesystem::path shared(ACCBRIDGE_SHARED_DIR);
  std::vector<std::filesystem::path> files;
  for (const char* folder :
       {"validation/en16931/test", "samples/ubl", "samples/ubl-hr", "samples/cii"}) {
    const std::filesystem::path root = shared / folder;
    if (!std::filesystem::is_directory(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && entry.path().extension() == ".xml") {
        files.push_back(entry.path());
      }
    }
  }
  return files;
}

// Asks every pattern about every element below `invoice`, as the walk would
// if it asked them all, and reports each context found in an element that the
// dispatch would not have asked the pattern about.
void expectNoContextLeftOut(const std::filesystem::path& file, const xml::Document& document,
                            const xml::Element& invoice, DocumentKind kind, int& contexts,
                            int& croatianContexts) {
  const DocumentNames names(document);
  const DocumentPatterns documentPatterns(names, document, kind);
  const std::vector<const Pattern*>& patterns = documentPatterns.list();
  const Dispatch dispatch(patterns, document);
  Ancestors ancestors;
  for (std::uint32_t i = invoice.index(); i < invoice.subtreeEnd(); ++i) {
    const xml::Element element(document, i);
    while (!ancestors.empty() && ancestors.back().subtreeEnd() <= i) ancestors.pop_back();
    const PatternMask asked = dispatch.patternsFor(names, element);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      if (!patterns[p]->groupOf(names, element, ancestors)) continue;
      ++contexts;
      if (patterns[p]->ruleSet() == RuleSet::hrCius) ++croatianContexts;
      EXPECT_NE(asked & (PatternMask{1} << p), 0U)
          << "pattern " << p << " has a context at " << locationOf(document, element) << " in "
          << file.string() << ", which its starts() leave out";
    }
    ancestors.push_back(element);
  }
}

// A pattern is asked only about the elements of the names it lists: a context
// of any other name would never be checked. Over every shared document, no
// pattern of either syntax finds a context its list leaves out, the Croatian
// ones (on the Croatian samples) among them.
TEST(CheckDispatch, NoPatternFindsAContextItsNamesLeaveOut) {
  const std::vector<std::filesystem::path> files = sharedDocuments();
  if (files.empty()) GTEST_SKIP() << "no shared documents beside the repository";
  int invoices = 0;
  int contexts = 0;
  int croatianContexts = 0;
  for (const std::filesystem::path& file : files) {
    const xml::Document document = xml::readFile(file);
    // A test set holds its cases' invoices below its own elements; each is
    // walked as the document element it would be on its own.
    for (std::uint32_t i = 0; i < document.elementCount(); ++i) {
      const xml::Element element(document, i);
      const std::optional<DocumentKind> kind =
          documentKind(element.namespaceName(), element.localName());
      if (!kind) continue;
      ++invoices;
      expectNoContextLeftOut(file, document, element, *kind, contexts, croatianContexts);
      i = element.subtreeEnd() - 1;
    }
  }
  EXPECT_GT(invoices, 300);
  EXPECT_GT(contexts, 10000);
  EXPECT_GT(croatianContexts, 50);
}

}  // namespace
}  // namespace accbridge::parser::checks
