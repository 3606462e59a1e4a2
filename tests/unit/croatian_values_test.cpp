#include "api/parser/checks/croatian_values.h"

#include <gtest/gtest.h>

#include <string>

namespace accbridge::parser::checks {
namespace {

TEST(CroatianValues, OibCheckDigit) {
  struct Case {
    const char* value;
    bool holds;
  };
  // 12345678903 and 69435151530 are well-formed OIBs; their last digit is the
  // check digit of the ten before it.
  const Case cases[] = {
      {"12345678903", true},
      {"69435151530", true},
      {"00000000001", true},
      {"HR12345678903", true},
      {"12345678904", false},    // wrong check digit
      {"hr12345678903", false},  // the prefix is upper case only
      {"1234567890", false},     // too short
      {"HR1234567890", false},
      {"", false},
      {"12345678903999", true},  // what follows the eleventh is not read
      {"1234567890x", false},    // a letter where the check digit goes
      {"12345 678903", false},
      {"\xD9\xA1"
       "2345678903",
       false},  // an Arabic-Indic one is no digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oibCheckDigitHolds(c.value), c.holds) << c.value;
  }
}

TEST(CroatianValues, NumberLimitsCountCharactersNotBytes) {
  struct Case {
    std::string value;
    bool fits;
  };
  const Case cases[] = {
      {"1234.5", true},
      {"", true},
      {std::string(29, '1'), true},
      {std::string(30, '1'), false},
      {"1." + std::string(10, '5'), true},
      {"1." + std::string(11, '5'), false},
      {"1.5.5", true},  // after the first dot: "5.5"
      {[] {
         std::string text;
         for (int i = 0; i < 20; ++i) text += "\xC5\xBE";
         return text;
       }(),
       true},  // 20 characters in 40 bytes
      {"1." + std::string(5, ' ') + "12345", true},
      {std::string(28, ' ') + "\xC5\xBE", true},  // 29 characters, 30 bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitsCroatianNumberLimits(c.value), c.fits) << c.value;
  }
}

}  // namespace
}  // namespace accbridge::parser::checks
