/*
 * Checks the tree that Document::parse builds from a JSON text: order and names of members, number
 * text, decoded strings, refusal by ParseError, and documents with tens of thousands of values.
 * The sources are literals or named strings that outlive the reads, because a string without
 * escapes is a view into the source rather than a copy. parseOwned is the other way in: there the
 * Document takes the source over and stays readable after a move.
 */
#include "json/json.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace accbridge::json {
namespace {

TEST(JsonReader, KeepsMemberOrderDuplicatesAndRawNumbers) {
  const std::string text =
      R"({"z": 1, "a": 123456789012345678901234567890, "m": -0.50e+3, "a": "dup"})";
  const Document document = Document::parse(text);
  const Value& root = document.root();
  ASSERT_TRUE(root.isObject());
  ASSERT_EQ(root.size(), 4u);
  EXPECT_EQ(root.children()[0].name(), "z");
  EXPECT_EQ(root.children()[1].name(), "a");
  // The number has 30 digits, more than a 64-bit integer holds, so it can only match if the digits
  // are kept as text.
  EXPECT_EQ(root.children()[1].text(), "123456789012345678901234567890");
  EXPECT_TRUE(root.children()[1].isInteger());
  EXPECT_EQ(root.children()[2].text(), "-0.50e+3");
  // The spelling decides, not the value: -0.50e+3 equals -500 but is written with a fraction and
  // an exponent.
  EXPECT_FALSE(root.children()[2].isInteger());
  // Of two members with the same name, find gives the first: the long number at index 1, not "dup"
  // at index 3. A missing name gives a null pointer, so callers must test the result before using
  // it.
  EXPECT_EQ(root.find("a")->text(), "123456789012345678901234567890");
  EXPECT_EQ(root.find("missing"), nullptr);
}

TEST(JsonReader, DecodesEscapesAndPointsIntoSourceOtherwise) {
  const std::string text = R"(["plain", "tab\there", "\u010d\"q\"", "", "a\\"])";
  const Document document = Document::parse(text);
  const auto& items = document.root().children();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].text(), "plain");
  // The view must start inside `text`, which shows that nothing was copied; `text` therefore has
  // to outlive the document.
  EXPECT_GE(items[0].text().data(), text.data());
  EXPECT_LT(items[0].text().data(), text.data() + text.size());
  EXPECT_EQ(items[1].text(), "tab\there");
  EXPECT_EQ(items[2].text(), "\xC4\x8D\"q\"");
  EXPECT_EQ(items[3].text(), "");
  EXPECT_EQ(items[4].text(), "a\\");
}

TEST(JsonReader, ScalarsAndNesting) {
  const Document document = Document::parse(R"({"a": [null, true, false, {"b": []}]})");
  const Value& array = document.root().children()[0];
  ASSERT_TRUE(array.isArray());
  EXPECT_TRUE(array.children()[0].isNull());
  EXPECT_EQ(array.children()[1].kind(), Kind::True);
  EXPECT_EQ(array.children()[2].kind(), Kind::False);
  EXPECT_EQ(array.children()[3].children()[0].name(), "b");
  EXPECT_TRUE(array.children()[3].children()[0].isArray());
}

TEST(JsonReader, RejectsWhatIsNotOneValidDocument) {
  const std::string cases[] = {
      "",
      "   ",
      "[1,]",
      "{\"a\":1} x",
      "\"\xC3\"",          // truncated UTF-8
      "\"\xED\xA0\x80\"",  // surrogate
      "NaN",
      "\xEF\xBB\xBF{}",  // byte-order mark
      std::string(kMaxDepth + 1, '['),
  };
  for (const std::string& text : cases) {
    EXPECT_THROW(Document::parse(text), ParseError) << text;
  }
  // The length is given because a string built from a plain literal would stop at the NUL. The
  // seven bytes are "[1]", the NUL and "[2]", and a valid start must not hide what follows it.
  EXPECT_THROW(Document::parse(std::string("[1]\0[2]", 7)), ParseError);
}

TEST(JsonReader, UnpairedSurrogateEscapesAreKeptAsInvalidText) {
  const Document document =
      Document::parse(R"(["\ud83d\ude00", "a\ud800b", "\uDBFF\u0041", "x\udc00", "\ud800\ud800"])");
  const auto& items = document.root().children();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].text(), "\xF0\x9F\x98\x80");
  // Only item 0 is a full pair and becomes U+1F600. Half a pair has no valid UTF-8 form, so the
  // other texts must fail the check instead of being silently replaced or refused.
  for (std::size_t i = 1; i < items.size(); ++i) {
    EXPECT_FALSE(text::isValidUtf8(items[i].text())) << i;
  }
  EXPECT_EQ(items[1].text().front(), 'a');
  EXPECT_EQ(items[1].text().back(), 'b');
  // The escape after the high surrogate is no low surrogate, so it is still read as a character of
  // its own, the A.
  EXPECT_EQ(items[2].text().back(), 'A');
}

TEST(JsonReader, NumbersBeyondTheDoubleRangeKeepTheirText) {
  const std::string huge = "9" + std::string(400, '7');
  const std::string text = "[1e400, " + huge + ", {\"n\": -2.5E+999}, 1]";
  const Document document = Document::parse(text);
  const auto& items = document.root().children();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text(), "1e400");
  EXPECT_EQ(items[1].text(), huge);
  EXPECT_TRUE(items[1].isInteger());
  EXPECT_EQ(items[2].find("n")->text(), "-2.5E+999");
  EXPECT_EQ(items[3].text(), "1");
}

// Every part of a number may be of any length; the text stays as written,
// also where the number ends the text or holds no fraction.
TEST(JsonReader, NumbersOfAnyLengthAndExponentKeepTheirText) {
  const std::string numbers[] = {
      "1E+99999999999999999999",
      "-0.0e-0",
      "-" + std::string(684, '7') + "e" + std::string(118, '9'),
      "0." + std::string(400, '1') + "E-" + std::string(300, '5'),
      std::string(1000, '9'),
  };
  for (const std::string& number : numbers) {
    EXPECT_EQ(Document::parse(number).root().text(), number);
    const std::string text = "{\"n\": [" + number + "]}";
    const Document document = Document::parse(text);
    const Value& read = document.root().find("n")->children().front();
    EXPECT_TRUE(read.isNumber());
    EXPECT_EQ(read.text(), number);
    // Only the last of the five numbers, the thousand nines, has no point and no exponent.
    EXPECT_EQ(read.isInteger(), number.find_first_of(".eE") == std::string::npos);
  }
}

TEST(JsonReader, OwnedSourceOutlivesTheCaller) {
  // The temporary string is gone after this statement, so the values read below can only come from
  // bytes that the Document owns, and they must survive the move too.
  Document document = Document::parseOwned(std::string(R"({"key": "value"})"));
  Document moved = std::move(document);
  EXPECT_EQ(moved.root().children()[0].name(), "key");
  EXPECT_EQ(moved.root().children()[0].text(), "value");
}

// Enough containers and escaped strings to fill many storage blocks, with
// one array too big to share a block: every value must still read back.
TEST(JsonReader, LargeDocumentsReadBackWhole) {
  constexpr int kItems = 30000;
  std::string text = "{\"items\": [";
  for (int i = 0; i < kItems; ++i) {
    if (i > 0) text += ", ";
    text += "{\"n\": " + std::to_string(i) + ", \"s\": \"line\\n" + std::to_string(i) +
            "\", \"e\": []}";
  }
  // The escaped tab at the end means that this string has to be decoded, which needs storage for
  // 70001 characters in one piece.
  text += "], \"long\": \"" + std::string(70000, 'x') + "\\t\", \"tail\": [";
  for (int i = 0; i < kItems; ++i) text += (i > 0 ? ",\"" : "\"") + std::to_string(i) + "\"";
  text += "]}";

  const Document document = Document::parse(text);
  const Value& root = document.root();
  ASSERT_EQ(root.size(), 3u);
  const Value& items = *root.find("items");
  ASSERT_EQ(items.size(), static_cast<std::size_t>(kItems));
  for (int i = 0; i < kItems; ++i) {
    const Value& item = items.children()[static_cast<std::size_t>(i)];
    ASSERT_EQ(item.size(), 3u);
    ASSERT_EQ(item.find("n")->text(), std::to_string(i));
    ASSERT_EQ(item.find("s")->text(), "line\n" + std::to_string(i));
    ASSERT_TRUE(item.find("e")->isArray());
    ASSERT_TRUE(item.find("e")->empty());
  }
  EXPECT_EQ(root.find("long")->text(), std::string(70000, 'x') + "\t");
  const Value& tail = root.children().back();
  EXPECT_EQ(tail.name(), "tail");
  ASSERT_EQ(tail.size(), static_cast<std::size_t>(kItems));
  for (int i = 0; i < kItems; ++i) {
    ASSERT_EQ(tail.children()[static_cast<std::size_t>(i)].text(), std::to_string(i));
  }
}

}  // namespace
}  // namespace accbridge::json
