/*
 * Checks the file name that statementFileName builds from a statement number and the JSON value of
 * the format, row by row over one table.
 */
#include "api/eplati/methods/get_bank_statements.h"

#include <gtest/gtest.h>

namespace accbridge::eplati {
namespace {

TEST(BankStatementName, NumberHasAtLeastThreeDigitsAndFormatChoosesTheExtension) {
  struct Case {
    std::size_t number;
    const char* format;  // JSON text of the "format" member
    const char* name;
  };
  // The number is padded to three digits but never cut, so 1000 keeps its four. The format must
  // match exactly: "PDF", "pdf " and values that are not strings fall back to .txt.
  const Case cases[] = {
      {1, R"("pdf")", "IZVOD_001.pdf"},
      {42, R"("camt.053")", "IZVOD_042.xml"},
      {999, R"("MT940")", "IZVOD_999.txt"},
      {1000, R"("pdf")", "IZVOD_1000.pdf"},
      {12345, R"("camt.053")", "IZVOD_12345.xml"},
      {7, R"("PDF")", "IZVOD_007.txt"},
      {7, R"("pdf ")", "IZVOD_007.txt"},
      {7, R"("camt.053.001.02")", "IZVOD_007.txt"},
      {7, "null", "IZVOD_007.txt"},
      {7, "1", "IZVOD_007.txt"},
      {7, "true", "IZVOD_007.txt"},
      {7, R"(["pdf"])", "IZVOD_007.txt"},
      {7, R"({"pdf": "pdf"})", "IZVOD_007.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const json::Document format = json::Document::parse(c.format);
    EXPECT_EQ(MethodGetBankStatements::statementFileName(c.number, format.root()), c.name);
  }
}

}  // namespace
}  // namespace accbridge::eplati
