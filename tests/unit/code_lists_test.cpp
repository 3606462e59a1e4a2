#include "api/parser/checks/code_lists.h"

#include <gtest/gtest.h>

namespace accbridge::parser::checks {
namespace {

TEST(CodeLists, ValueIsOneTokenOfTheList) {
  struct Case {
    CodeList list;
    const char* value;
    bool listed;
  };
  const Case cases[] = {
      {CodeList::currencies, "EUR", true},
      {CodeList::currencies, " \tEUR\n", true},  // trimmed as normalize-space does
      {CodeList::currencies, "eur", false},      // compared as written
      {CodeList::currencies, "EU R", false},
      {CodeList::currencies, "EUR EUR", false},  // two listed codes are no code
      {CodeList::currencies, "", false},
      {CodeList::currencies, "   ", false},
      {CodeList::currencies, "EU", false},  // no part of a code
      {CodeList::currencies, "XYZ", false},
      {CodeList::invoiceTypes, "380", true},
      {CodeList::invoiceTypes, "381", false},  // a credit note's type
      {CodeList::creditNoteTypes, "381", true},
      {CodeList::units, "C62", true},
      {CodeList::units, "H87", true},
      {CodeList::vatCategories, "S", true},
      {CodeList::vatCategories, "s", false},
      {CodeList::countries, "SS", true},
      {CodeList::ciiCountries, "SS", false},  // the CII release's list is older
      {CodeList::ciiCountries, "AN", true},
      {CodeList::countries, "AN", false},
      {CodeList::hrTaxCategoryNames, "HR:PDV25", true},
      {CodeList::sepa, "SEPA", true},
      {CodeList::identifierSchemes, "0088", true},
      {CodeList::identifierSchemes, "88", false},
      // Codes of up to eight bytes and longer ones are looked for apart.
      {CodeList::hrTaxCategoryNames, "HR:PDV25X", false},
      {CodeList::hrTaxCategoryNames, "HR:PDV2", false},
      {CodeList::exemptionReasons, "VATEX-EU-O", true},
      {CodeList::exemptionReasons, "VATEX-EU", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listsCode(c.list, c.value), c.listed) << c.value;
  }
}

TEST(CodeLists, UpperCasedValueAsTheUnicodeUpperCaseGivesIt) {
  struct Case {
    const char* value;
    bool listed;
  };
  const Case cases[] = {
      {"VATEX-EU-O", true},
      {"vatex-eu-o", true},
      {" vatex-eu-ic ", true},
      {"vatex-eu-\xC4\xB1"
       "c",
       true},  // dotless i upper-cases to I
      {"vatex-eu-\xC3\xAF"
       "c",
       false},  // i with diaeresis upper-cases to itself
      {"vatex eu-o", false},
      {"vatex-eu-o\xC3", false},  // a cut sequence is no letter
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listsCodeUpperCased(CodeList::exemptionReasons, c.value), c.listed) << c.value;
  }
}

// Every code of every list is found, whatever its length.
TEST(CodeLists, EveryCodeIsListed) {
  for (int list = 0; list < codeListCount; ++list) {
    const CodeSpan codes = codesOf(static_cast<CodeList>(list));
    for (const std::string_view* code = codes.begin; code != codes.end; ++code) {
      EXPECT_TRUE(listsCode(static_cast<CodeList>(list), *code)) << list << " " << *code;
    }
  }
}

TEST(CodeLists, EveryListIsSortedWithoutRepeats) {
  for (int list = 0; list < codeListCount; ++list) {
    const CodeSpan codes = codesOf(static_cast<CodeList>(list));
    ASSERT_NE(codes.begin, codes.end) << list;
    for (const std::string_view* code = codes.begin + 1; code != codes.end; ++code) {
      EXPECT_LT(*(code - 1), *code) << list;
    }
  }
}

}  // namespace
}  // namespace accbridge::parser::checks
