#include "api/parser/checks/croatian_values.h"

#include <gtest/gtest.h>

#include <optional>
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
      {"1." +
           [] {
             std::string text;
             for (int i = 0; i < 10; ++i) text += "\xC5\xBE";
             return text;
           }(),
       true},                   // 10 characters after the dot in 20 bytes
      {".12345678901", false},  // 12 bytes, 11 of them after the dot
      {"1.2345678901", true},   // 12 bytes, 10 of them after the dot
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitsCroatianNumberLimits(c.value), c.fits) << c.value;
  }
}

// The plain forms are answered without the decimal cast; every other text is
// left to it, so that a sign, white space or an exponent is read (or refused)
// as the cast reads it.
TEST(CroatianValues, PlainDecimalsAboveZero) {
  struct Case {
    const char* text;
    std::optional<bool> above;
  };
  const Case cases[] = {
      {"1", true},          {"0", false},
      {"0.00", false},      {"000.010", true},
      {"25.5", true},       {"1.", std::nullopt},
      {".5", std::nullopt}, {"1.2.3", std::nullopt},
      {"+1", std::nullopt}, {"-0", std::nullopt},
      {" 1", std::nullopt}, {"1e2", std::nullopt},
      {"", std::nullopt},   {"\xD9\xA1", std::nullopt},  // an Arabic-Indic one is no digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plainDecimalAboveZero(c.text), c.above) << c.text;
  }
}

}  // namespace
}  // namespace accbridge::parser::checks
