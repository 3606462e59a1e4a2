#pragma once

// A JSON reader that takes its text in pieces, as they arrive, and reports
// each value to an Events handler as soon as the value is complete. It holds
// only the value being read (a string or a number) and the open containers,
// so an answer of any size is read in one pass with little memory.
//
// It accepts exactly the texts that Document::parse accepts and reports the
// same values: strict UTF-8, no NUL byte, one value, nesting up to kMaxDepth,
// numbers of any size kept as written, and the same treatment of escaped
// surrogates that have no partner.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "json/json_events.h"

namespace accbridge::json {

class PushParser {
 public:
  explicit PushParser(Events& events) : events_(events) {}

  // Reads the next piece of the text. Throws ParseError as soon as the text
  // cannot be JSON; the parser is then of no further use.
  void feed(std::string_view text);
  // The text has ended. Throws ParseError when it is not one whole value.
  void finish();

 private:
  enum class State : std::uint8_t {
    Value,               // a value must come
    ValueOrArrayEnd,     // just after '['
    KeyOrObjectEnd,      // just after '{'
    Key,                 // after ',' in an object
    Colon,               // after a member name
    CommaOrEnd,          // after a value inside a container
    AfterRoot,           // only white space may follow
    String,              // inside a string or a member name
    Escape,              // after a backslash
    UnicodeEscape,       // reading the four hex digits of \u
    SurrogateBackslash,  // after a high surrogate: its partner's backslash?
    SurrogateU,          // its partner's 'u'?
    Number,
    Literal,
  };

  [[noreturn]] void fail(const char* what) const;
  void valueStarts(char c);
  void valueEnded();
  void open(char bracket);
  void close(char bracket);
  // Reads string bytes from `text` at `i`; gives the position after them.
  std::size_t readString(std::string_view text, std::size_t i);
  void stringEnded(std::string_view chunkRun);
  void escapeChar(char c);
  void hexDigit(char c);
  void codePoint(std::uint32_t cp);
  void appendCodePoint(std::uint32_t cp);
  // A high surrogate that no low one follows: kept as three bytes that are
  // not UTF-8, for a writer to refuse; counted against kMaxLoneSurrogates.
  void loneHighSurrogate();
  void countRefusedSpot();
  // Gives false when `c` does not continue the number, which then ends.
  bool numberChar(char c);
  void numberEnded();

  Events& events_;
  State state_ = State::Value;
  std::vector<char> open_;  // '{' or '[' for each open container
  bool rootDone_ = false;
  bool stringIsKey_ = false;
  std::string token_;         // the string or number read so far, across pieces
  bool tokenCopied_ = false;  // the string left the piece it started in, or had escapes
  // UTF-8 inside a string: continuation bytes still owed, and the range of the next.
  int utf8Pending_ = 0;
  unsigned char utf8Low_ = 0x80;
  unsigned char utf8High_ = 0xBF;
  // \uXXXX: digits read and the value so far; a high surrogate awaiting its partner.
  int hexCount_ = 0;
  std::uint32_t hexValue_ = 0;
  std::uint32_t highSurrogate_ = 0;
  // Number grammar position; see numberChar.
  std::uint8_t numberStep_ = 0;
  std::size_t integerDigits_ = 0;
  std::size_t exponentDigits_ = 0;
  bool exponentNegative_ = false;
  bool swallowing_ = false;  // past the end of a number refused as too big
  // Literal being matched and how much of it has been seen.
  std::string_view literal_;
  std::size_t literalSeen_ = 0;
  int refusedSpots_ = 0;
};

}  // namespace accbridge::json
