#include <gtest/gtest.h>

#include "api/parser/checks/cii_syntax_custom.h"

namespace accbridge::parser::checks::cii_syntax {
namespace {

TEST(CiiSyntaxDate, CompactDateAsTheArtefactsReadIt) {
  struct Case {
    const char* text;
    bool holds;
  };
  const Case cases[] = {
      {"20240131", true},
      {" \t20241231\r\n", true},  // white space around it
      {"20240230", true},         // the pattern knows no month lengths
      {"00000101", true},
      {"2024131", false},  // seven digits
      {"202401311", false},
      {"20241301", false},  // month 13
      {"20240001", false},  // month 00
      {"20240100", false},  // day 00
      {"20240132", false},  // day 32
      {"2024-01-31", false},
      {"2024 0131", false},
      {"\xC2\xA0"
       "20240131",
       false},  // a no-break space is no white space to it
      {"", false},
      // The year's digits are any decimal digits the artefacts know:
      // Arabic-Indic and fullwidth ones are, and so are mathematical ones.
      {"\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA4"
       "0131",
       true},
      {"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94"
       "0131",
       true},
      {"\xF0\x9D\x9F\x90\xF0\x9D\x9F\x8E\xF0\x9D\x9F\x90\xF0\x9D\x9F\x92"
       "0131",
       true},
      // Mro digits came with a later Unicode than the artefacts read by.
      {"\xF0\x96\xA9\xA2\xF0\x96\xA9\xA0\xF0\x96\xA9\xA2\xF0\x96\xA9\xA4"
       "0131",
       false},
      {"2024\xD9\xA0"
       "131",
       false},  // the month's digits are ASCII only
      {"\xC2\xB2"
       "0240131",
       false},          // a superscript two is no decimal digit
      {"\xD9", false},  // a cut-off sequence
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isCompactDate(c.text), c.holds) << c.text;
  }
}

}  // namespace
}  // namespace accbridge::parser::checks::cii_syntax
