#include "json/json_push_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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
      "[1e999e5, 1e999-, 1e999.5+, 1e400, -1e309, 1e308, 1e-400, " + std::string(400, '9') +
          ", 0." + std::string(400, '1') + "]",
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

TEST(JsonPushParser, KeepsTheNestingAndRefusalLimitsOfTheWholeTextReader) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  const auto refusedSpots = [](std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += i % 2 == 0 ? "1e999," : "\"\\ud800\",";
    return text + "0]";
  };
  for (const std::string& text :
       {nested(kMaxDepth), nested(kMaxDepth + 1), refusedSpots(64), refusedSpots(65)}) {
    const auto whole = wholeReading(text);
    EXPECT_EQ(pushedReading(text, 0, 7), whole);
    EXPECT_EQ(pushedReading(text, 0, text.size()), whole);
  }
  EXPECT_TRUE(wholeReading(nested(kMaxDepth)).has_value());
  EXPECT_FALSE(wholeReading(refusedSpots(65)).has_value());
}

}  // namespace
}  // namespace accbridge::json
