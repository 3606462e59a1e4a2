#pragma once

// A JSON reader that takes its text in pieces, as they arrive, and reports
// each value to an Events handler as soon as the value is complete. It holds
// only the value being read (a string or a number) and the open containers,
// so an answer of any size is read in one pass with little memory.
//
// It is the one JSON reader: Document::parse builds its tree from this
// reader's events. It accepts RFC 8259 text in strict UTF-8 with no NUL byte,
// one value, nesting up to kMaxDepth, and numbers exactly as the RFC writes
// them (`-? int frac? exp?`), of any length and any exponent, reported with
// their text as written. Escaped surrogates that have no partner are valid
// JSON but no character; see loneHighSurrogate.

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
  // The states up to AfterRoot lie between tokens, where white space may
  // come; readTokens relies on that order.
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

  // Each reader below takes the bytes [p, end) of the current piece, reads
  // what its state allows and gives the position after what it read.

  [[noreturn]] void fail(const char* what) const;
  bool betweenTokens() const { return state_ <= State::AfterRoot; }
  // White space, brackets, commas and colons, and the values that start
  // among them; returns when a value goes on past the piece.
  const char* readTokens(const char* p, const char* end);
  const char* readValue(const char* p, const char* end);
  void valueEnded();
  // Takes the colon or comma that directly follows a token, and one space
  // after it, as readTokens would: ": " and ", " between tokens are then read
  // without a round of its loop.
  const char* takeSeparator(const char* p, const char* end);
  void open(char bracket);
  void close(char bracket);

  const char* startString(bool isKey, const char* p, const char* end);
  // A string that an earlier piece left unfinished.
  const char* resumeString(const char* p, const char* end);
  const char* readString(const char* p, const char* end);
  // A multi-byte UTF-8 sequence whose lead byte is at `p`.
  const char* readMultiByte(const char* p, const char* end);
  // The continuation bytes still owed by a sequence that a piece's end cut.
  const char* readOwedContinuationBytes(const char* p, const char* end);
  void stringEnded(std::string_view chunkRun);
  void reportString(std::string_view value);
  // One byte of an escape that the piece's end (or a \u) left to the steps;
  // false when the byte was not taken and belongs to the string again.
  bool escapeStep(char c);
  void escapeChar(char c);
  void hexDigit(char c);
  void codePoint(std::uint32_t cp);
  void appendCodePoint(std::uint32_t cp);
  // A high surrogate that no low one follows: kept as three bytes that are
  // not UTF-8, for a writer to refuse.
  void loneHighSurrogate();

  // A number that ends within the piece is read at once; any other goes
  // through numberChar one byte at a time.
  const char* readNumber(const char* p, const char* end);
  const char* startNumberSteps(const char* p, const char* end);
  const char* continueNumber(const char* p, const char* end);
  // Gives false when `c` does not continue the number, which then ends.
  bool numberChar(char c);
  void numberEnded();

  const char* readLiteral(std::string_view literal, const char* p, const char* end);
  const char* continueLiteral(const char* p, const char* end);
  void literalEnded();

  Events& events_;
  State state_ = State::Value;
  std::vector<char> open_;  // '{' or '[' for each open container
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
  // Literal being matched and how much of it has been seen.
  std::string_view literal_;
  std::size_t literalSeen_ = 0;
};

}  // namespace accbridge::json
