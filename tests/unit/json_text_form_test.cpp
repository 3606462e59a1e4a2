/*
 * Pins the text that jsonValueText, jsonNumberText and csvCellText give for parsed JSON. The form
 * is that of Python's str: True and None, quoted strings inside containers, and the shortest
 * digits that read back to the same double. Fixed tables cover the chosen cases, and one test
 * compares two spellings of many generated decimals.
 */
#include "api/utils/json_text_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace accbridge {
namespace {

std::string textOf(const std::string& json) {
  return jsonValueText(json::Document::parse(json).root());
}

TEST(JsonTextForm, Numbers) {
  // Numbers without point or exponent keep their digits, except that -0 loses its sign. The others
  // take the form of their double: 0.0001 stays positional while 0.00001 becomes 1e-05, and 1E15
  // is written out while 1e16 becomes 1e+16. Past the range they end as inf or 0.0.
  const std::pair<const char*, const char*> cases[] = {
      {"7", "7"},
      {"-12", "-12"},
      {"-0", "0"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"100.0", "100.0"},
      {"1.0", "1.0"},
      {"0.5", "0.5"},
      {"0.0001", "0.0001"},
      {"123.25", "123.25"},
      {"-0.0", "-0.0"},
      {"0e0", "0.0"},
      {"1e-05", "1e-05"},
      {"0.00001", "1e-05"},
      {"1.5e-07", "1.5e-07"},
      {"1e16", "1e+16"},
      {"1E15", "1000000000000000.0"},
      {"9999999999999998.0", "9999999999999998.0"},
      {"1.5e300", "1.5e+300"},
      {"0.1", "0.1"},
      {"2.675", "2.675"},
      {"1e400", "inf"},
      {"-1e400", "-inf"},
      {"1e-400", "0.0"},
      {"12345.678e-3", "12.345678"},
      {"-12.50", "-12.5"},
      {"0.000100", "0.0001"},
      {"0.0000100", "1e-05"},
      {"123456789012345.0", "123456789012345.0"},
      {"12345678901234.56", "12345678901234.56"},
      {"1234567890123456.5", "1234567890123456.5"},
      {"0.1000000000000001", "0.1000000000000001"},
      {"-0.000", "-0.0"},
      {"0.30000000000000004", "0.30000000000000004"},
  };
  for (const auto& [json, text] : cases) EXPECT_EQ(textOf(json), text) << json;
}

// Decimals that are written as they stand must read exactly as the same
// number converted through its double does; an exponent forces that way.
TEST(JsonTextForm, DecimalsAsWrittenMatchTheirDoubles) {
  // The fixed seed gives the same numbers in each run, so a failure can be repeated. It must not
  // be zero, since shifts and xors of zero stay zero.
  std::uint64_t state = 88172645463325252ULL;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int n = 0; n < 20000; ++n) {
    std::string number = next() % 4 == 0 ? "-" : "";
    const std::size_t integerDigits = next() % 18;
    // The first digit runs from 1 to 9, because JSON allows no leading zero.
    number += integerDigits == 0 ? "0" : std::to_string(1 + next() % 9);
    for (std::size_t k = 1; k < integerDigits; ++k) number += static_cast<char>('0' + next() % 10);
    number += '.';
    // Up to six zeros after the point bring small values to both sides of 0.0001, where the form
    // changes to an exponent.
    const std::size_t leadingZeros = next() % 3 == 0 ? next() % 7 : 0;
    number += std::string(leadingZeros, '0');
    const std::size_t fractionDigits = 1 + next() % 17;
    for (std::size_t k = 0; k < fractionDigits; ++k) number += static_cast<char>('0' + next() % 10);
    ASSERT_EQ(jsonNumberText(number), jsonNumberText(number + "e0")) << number;
  }
}

TEST(JsonTextForm, ScalarsAndNestedValues) {
  // A string on its own is given bare, but inside a container it is quoted: in single quotes, or
  // in double quotes when it holds a single quote and no double one. With both kinds, the single
  // quote is escaped.
  const std::pair<const char*, const char*> cases[] = {
      {R"("plain text ; with 'quotes'")", "plain text ; with 'quotes'"},
      {"true", "True"},
      {"false", "False"},
      {"null", "None"},
      {"[]", "[]"},
      {"{}", "{}"},
      {R"({"x": [1, null, true, "q"]})", "{'x': [1, None, True, 'q']}"},
      {R"(["it's"])", R"(["it's"])"},
      {R"(["both ' and \""])", R"(['both \' and "'])"},
      {R"(["back\\slash", "tab\tnl\ncr\r", "\u0001"])",
       R"(['back\\slash', 'tab\tnl\ncr\r', '\x01'])"},
      {R"({"čvor": "šuma"})", "{'čvor': 'šuma'}"},
      {R"([[1.50, 2e20], {"a": {}}])", "[[1.5, 2e+20], {'a': {}}]"},
  };
  for (const auto& [json, text] : cases) EXPECT_EQ(textOf(json), text) << json;
}

TEST(JsonTextForm, CellFormEmptiesNullOnly) {
  EXPECT_EQ(csvCellText(json::Document::parse("null").root()), "");
  EXPECT_EQ(csvCellText(json::Document::parse("\"\"").root()), "");
  EXPECT_EQ(csvCellText(json::Document::parse("[null]").root()), "[None]");
}

}  // namespace
}  // namespace accbridge
