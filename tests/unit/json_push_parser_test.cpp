#include "json/json_push_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/json_events.h"

namespace accbridge::json {
namespace {

// The events as one text, so that two readings compare in one assertion.
class EventLog : public Events {
 public:
  std::string log;
  void null() override { log += "n "; }
  void boolean(bool value) override { log += value ? "t " : "f "; }
  void number(std::string_view text) override { log += "#" + std::string(text) + " "; }
  void string(std::string_view text) override {
    log += "s" + std::to_string(text.size()) + ":" + std::string(text) + " ";
  }
  void key(std::string_view name) override {
    log += "k" + std::to_string(name.size()) + ":" + std::string(name) + " ";
  }
  void startObject() override { log += "{ "; }
  void endObject() override { log += "} "; }
  void startArray() override { log += "[ "; }
  void endArray() override { log += "] "; }
};

// The events of the whole-text reader, or nothing when it refuses the text.
std::optional<std::string> wholeReading(const std::string& text) {
  try {
    const Document document = Document::parse(text);
    EventLog events;
    emitEvents(document.root(), events);
    return events.log;
  } catch (const ParseError&) {
    return std::nullopt;
  }
}

// The events of the push reader fed `text` in pieces of `piece` bytes after
// a first piece of `first` bytes.
std::optional<std::string> pushedReading(const std::string& text, std::size_t first,
                                         std::size_t piece) {
  EventLog events;
  PushParser parser(events);
  try {
    parser.feed(std::string_view(text).substr(0, first));
    for (std::size_t at = first; at < text.size(); at += piece) {
      parser.feed(std::string_view(text).substr(at, piece));
    }
    parser.finish();
    return events.log;
  } catch (const ParseError&) {
    return std::nullopt;
  }
}

void expectSameReadings(const std::string& text) {
  const auto whole = wholeReading(text);
  for (std::size_t first = 0; first <= text.size(); ++first) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, text.size() + 1}) {
      EXPECT_EQ(pushedReading(text, first, piece), whole)
          << "text " << testing::PrintToString(text) << " first " << first << " piece " << piece;
    }
  }
}

TEST(JsonPushParser, ReadsWhatTheWholeTextReaderReadsWhereverThePiecesEnd) {
  const std::string cases[] = {
      R"({"z": 1, "a": 12345678901234567890123, "m": -0.50e+3, "a": "dup"})",
      R"(["plain", "tab\there", "\u010d\"q\"", "", "a\\", "\/\b\f\n\r"])",
      R"({"a": [null, true, false, {"b": []}, {}], "c\u0000d": "\ud83d\ude00"})",
      "[\"\xC4\x8D\xE2\x82\xAC\xF0\x9F\x98\x80\"]",
      " 0 ",
      "-0",
      "1.5e-7",
      "1E+2",
      "\"text\"",
      "true",
      "null",
      "[ ]",
      "{ }",
      // Escaped surrogates without a partner, in every position.
      R"(["\ud800", "\udc00", "\ud800\u0041", "\ud800\n", "\ud800\ud800\udc00", "\udbffx"])",
      // Numbers past the double range keep their text.
      "[1e999, 1e400, -1e309, 1e308, 1e-400, 1E+99999999999999999999, -0.0e-0, " +
          std::string(400, '9') + ", 0." + std::string(400, '1') + ", -" + std::string(684, '7') +
          "e" + std::string(118, '9') + "]",
      std::string(400, '9'),
  };
  for (const std::string& text : cases) {
    ASSERT_TRUE(wholeReading(text).has_value()) << text;
    expectSameReadings(text);
  }
}

TEST(JsonPushParser, RefusesWhatTheWholeTextReaderRefuses) {
  const std::string cases[] = {
      "",
      "   ",
      "[1,]",
      "{\"a\":1} x",
      "\"\xC3\"",
      "[\"\xED\xA0\x80\"]",
      "[\"\xC0\xAF\"]",
      "[\"\xF4\x90\x80\x80\"]",
      "[\"a\x01\"]",
      std::string("[1]\0", 4),
      std::string("[\"a\0\"]", 6),
      "\xEF\xBB\xBF[]",
      "[01]",
      "[1.]",
      "[1e]",
      "[-]",
      "[.5]",
      "[+1]",
      "{\"a\" 1}",
      "{1: 2}",
      "[1 2]",
      "[nul]",
      "[truex]",
      "[\"\\x\"]",
      "[\"\\u12G4\"]",
      "[\"\\ud800\\uZZZZ\"]",
      "{\"a\":1]",
      "[}",
      "NaN",
      "[Infinity]",
      "'a'",
      "[1,,2]",
      "{,}",
      "{\"a\":1,}",
      "\"unterminated",
  };
  for (const std::string& text : cases) {
    ASSERT_FALSE(wholeReading(text).has_value()) << testing::PrintToString(text);
    expectSameReadings(text);
  }
}

// A number is `-? int frac? exp?` and nothing more, however long it is: what
// follows a number's last digit must be white space, a comma or a bracket.
TEST(JsonPushParser, RefusesMalformedNumbersOfAnyLength) {
  const std::string digits(400, '9');
  const std::string cases[] = {
      "[1e999e5]",
      "[1e999.5.5]",
      "[1e999-]",
      "[1e999.5+]",
      "[" + digits + "-+-]",
      "[1e999e5, 1e999.5.5, 1" + std::string(400, '0') + "-+-]",
      "[" + std::string(684, '1') + std::string(118, 'e') + "123]",
      "[" + digits + "e]",
      "[" + digits + ".]",
      "[" + digits + "e+]",
      "[-" + digits + "x]",
      "[1.5.5]",
      "[1e5e5]",
      "[1e5.5]",
      "[1E5E5]",
      "[0-1]",
      "[1-]",
      "[1+1]",
      "[--1]",
      "[-01]",
      "[00]",
      "[-]",
      "[1ee5]",
      "[1e+-5]",
      "[1E]",
      "[0x10]",
      "[1_000]",
      "[1.5e]",
      "{\"a\": 1e999e5}",
      "1e999e5",
      "12 34",
      "1.",
      "-",
      "1e",
      "0.1.2",
  };
  for (const std::string& text : cases) {
    ASSERT_FALSE(wholeReading(text).has_value()) << testing::PrintToString(text);
    expectSameReadings(text);
  }
}

// Strings are scanned 16 bytes at a time and a multi-byte sequence or escape
// that lies whole in a piece is read at once, so each special byte is tried
// at every place in a block, in texts that every split then cuts in turn.
std::vector<std::string> atEveryBlockPlace(const std::string& special) {
  std::vector<std::string> texts;
  for (std::size_t before = 0; before <= 17; ++before) {
    texts.push_back("[\"" + std::string(before, 'a') + special + "bcdefghijklmnopq\", 1]");
  }
  return texts;
}

TEST(JsonPushParser, ReadsStringsNumbersAndLiteralsAsTheWholeTextReaderWhereverTheyLie) {
  std::vector<std::string> cases = {
      // Sequences at the edges of the UTF-8 ranges.
      "[\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\"]",
      "[\"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\x7F\"]",
      // Escapes of every kind in a long string, and a pair split across escapes.
      R"(["0123456789abcdef\n\t\"\\\/\b\f\r\u0041\u010d\ud83d\ude00 end"])",
      R"({"Note": "Napomena: isporuka u dva dijela\npo dogovoru", "K\u00e9y": "\ud800"})",
      // Members as an answer holds them, with and without spaces.
      "{\"SenderBusinessName\": \"Drvoprerada \xC4\x8C"
      "akovec d.o.o.\", \"Amount\": 36341.81, "
      "\"Imported\": true, \"Delivered\": null, \"StatusId\": 20, \"Sent\": false}",
      R"({"a":1,"b":[true,false,null],"c":{"d":-0.5e-3},"e":"f"})",
      "[ \t\r\n1 ,\n\t2\r\n,  \"x\"  ,\ttrue\n]",
      // Numbers longer than a block, and at the lengths where the double
      // range is checked.
      "[12345678901234567890123456789012345, 0.12345678901234567890123456789, 1e99, 1e100]",
      "[1E+0099, 1e-999, -1e-99999, " + std::string(299, '9') + ", " + std::string(300, '9') + "]",
      "[" + std::string(308, '9') + ", " + std::string(309, '9') + "]",
  };
  for (const char* special : {"\xC4\x8D", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\\n", "\\u010d",
                              "\\ud83d\\ude00", "\\\""}) {
    for (std::string& text : atEveryBlockPlace(special)) cases.push_back(std::move(text));
  }
  for (const std::string& text : cases) {
    ASSERT_TRUE(wholeReading(text).has_value()) << testing::PrintToString(text);
    expectSameReadings(text);
  }
}

TEST(JsonPushParser, RefusesMalformedStringsWhereverTheyLie) {
  std::vector<std::string> cases = {
      "[\"\\u00\"]",       "[\"\\",      "[\"\\ud83d\\u\"]", "[tru]", "[truE]",
      "[nulll]",           "[-a]",       "[1.e5]",           "[1e+]", "[1 e5]",
      "{\"a\":1 \"b\":2}", "{\"a\"::1}",
  };
  // Overlong forms, surrogates written as UTF-8, values past U+10FFFF, stray
  // continuation bytes, lead bytes without their continuation (followed by
  // ASCII or by the closing quote), control characters and NUL.
  const std::string specials[] = {"\xC0\xAF",
                                  "\xC1\xBF",
                                  "\xE0\x80\x80",
                                  "\xE0\x9F\xBF",
                                  "\xED\xA0\x80",
                                  "\xED\xBF\xBF",
                                  "\xF0\x80\x80\x80",
                                  "\xF0\x8F\xBF\xBF",
                                  "\xF4\x90\x80\x80",
                                  "\xF5\x80\x80\x80",
                                  "\xFF",
                                  "\x80",
                                  "\xBF",
                                  "\xC4"
                                  "a",
                                  "\xE2\x82"
                                  "a",
                                  "\xF0\x9F\x98"
                                  "a",
                                  "\xE2"
                                  "a\x82",
                                  "\xC4\"",
                                  "\xE2\x82\"",
                                  "\xC4\xC4\x8D",
                                  "\x01",
                                  "\x1F",
                                  "\t",
                                  "\n",
                                  std::string(1, '\0')};
  for (const std::string& special : specials) {
    for (std::string& text : atEveryBlockPlace(special)) cases.push_back(std::move(text));
  }
  for (const std::string& text : cases) {
    ASSERT_FALSE(wholeReading(text).has_value()) << testing::PrintToString(text);
    expectSameReadings(text);
  }
}

TEST(JsonPushParser, KeepsTheNestingLimitAndReadsAnyNumberOfHugeNumbersAndLoneSurrogates) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  const auto hugeAndLone = [](std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += i % 2 == 0 ? "1e999," : "\"\\ud800\",";
    return text + "0]";
  };
  for (const std::string& text :
       {nested(kMaxDepth), nested(kMaxDepth + 1), hugeAndLone(64), hugeAndLone(1000)}) {
    const auto whole = wholeReading(text);
    EXPECT_EQ(pushedReading(text, 0, 7), whole);
    EXPECT_EQ(pushedReading(text, 0, text.size()), whole);
  }
  EXPECT_TRUE(wholeReading(nested(kMaxDepth)).has_value());
  EXPECT_FALSE(wholeReading(nested(kMaxDepth + 1)).has_value());
  const auto many = wholeReading(hugeAndLone(1000));
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(many->substr(0, 8), "[ #1e999");
}

}  // namespace
}  // namespace accbridge::json
