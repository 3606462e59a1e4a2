#include "json/json_push_parser.h"

#include <rapidjson/reader.h>

#include <cstring>

namespace accbridge::json {

namespace {

// Document::parse gets past RapidJSON's refusals of numbers beyond the double
// range and of high surrogates without a partner by masking each such spot
// and parsing again, at most this many times; a text with more of them is
// refused there, and so it is here.
constexpr int kMaxRefusedSpots = 64;

bool isWhiteSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Eight bytes at once: whether any is special inside a string (a control
// character, a quote, a backslash, or not ASCII).
bool holdsSpecialByte(const char* bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  const auto zeroIn = [&](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t control = (word - kOnes * 0x20) & ~word & kHighs;
  return (control | zeroIn(word ^ (kOnes * '"')) | zeroIn(word ^ (kOnes * '\\')) |
          (word & kHighs)) != 0;
}

// Whether RapidJSON refuses this (well-formed) number as too big, which it
// does for the integer part or the exponent alone; asked only of numbers long
// enough to be such, so that ordinary numbers cost nothing.
bool refusedAsTooBig(std::string_view number) {
  struct Ignore : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Ignore> {};
  const std::string text(number);
  rapidjson::StringStream stream(text.c_str());
  rapidjson::Reader reader;
  Ignore ignore;
  const rapidjson::ParseResult result =
      reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, ignore);
  return result.Code() == rapidjson::kParseErrorNumberTooBig;
}

char escaped(char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '/':
      return '/';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return '\0';
  }
}

}  // namespace

void PushParser::fail(const char* what) const { throw ParseError(std::string("JSON: ") + what); }

void PushParser::countRefusedSpot() {
  if (++refusedSpots_ > kMaxRefusedSpots) fail("too many numbers beyond range or lone surrogates");
}

void PushParser::feed(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    switch (state_) {
      case State::String:
        i = readString(text, i);
        continue;
      case State::Number:
        if (swallowing_ ? std::strchr("0123456789+-.eE", c) != nullptr && c != '\0'
                        : numberChar(c)) {
          token_ += c;
          ++i;
        } else {
          numberEnded();
        }
        continue;
      case State::Literal:
        if (c != literal_[literalSeen_]) fail("invalid literal");
        ++i;
        if (++literalSeen_ == literal_.size()) {
          if (literal_ == "null") {
            events_.null();
          } else {
            events_.boolean(literal_ == "true");
          }
          valueEnded();
        }
        continue;
      case State::Escape:
        escapeChar(c);
        ++i;
        continue;
      case State::UnicodeEscape:
        hexDigit(c);
        ++i;
        continue;
      case State::SurrogateBackslash:
        if (c == '\\') {
          state_ = State::SurrogateU;
          ++i;
        } else {
          loneHighSurrogate();
          state_ = State::String;
        }
        continue;
      case State::SurrogateU:
        if (c == 'u') {
          state_ = State::UnicodeEscape;
          hexCount_ = 0;
          hexValue_ = 0;
        } else {
          // The backslash begins an escape of its own.
          loneHighSurrogate();
          escapeChar(c);
        }
        ++i;
        continue;
      default:
        break;
    }
    if (isWhiteSpace(c)) {
      ++i;
      continue;
    }
    if (c == '\0') fail("NUL byte");
    switch (state_) {
      case State::Value:
        valueStarts(c);
        break;
      case State::ValueOrArrayEnd:
        if (c == ']') {
          close('[');
        } else {
          valueStarts(c);
        }
        break;
      case State::KeyOrObjectEnd:
      case State::Key:
        if (c == '}' && state_ == State::KeyOrObjectEnd) {
          close('{');
        } else if (c == '"') {
          stringIsKey_ = true;
          state_ = State::String;
          token_.clear();
          tokenCopied_ = false;
        } else {
          fail("a member name is missing");
        }
        break;
      case State::Colon:
        if (c != ':') fail("a colon is missing after a member name");
        state_ = State::Value;
        break;
      case State::CommaOrEnd:
        if (c == ',') {
          state_ = open_.back() == '{' ? State::Key : State::Value;
        } else if (c == ']' || c == '}') {
          close(c == ']' ? '[' : '{');
        } else {
          fail("a comma or a closing bracket is missing");
        }
        break;
      case State::AfterRoot:
        fail("the document holds more than one value");
      default:
        fail("internal state");
    }
    if (state_ == State::String) {
      // The string starts after its quote, in this piece.
      i = readString(text, i + 1);
      continue;
    }
    ++i;
  }
  // A string or number that goes on in the next piece keeps what it has.
  if (state_ == State::String && !tokenCopied_) tokenCopied_ = true;
}

std::size_t PushParser::readString(std::string_view text, std::size_t i) {
  // The run of plain bytes since `start` is copied only when the string
  // leaves this piece or holds an escape; a string that lies whole in the
  // piece is handed on as a view into it.
  const std::size_t start = i;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (utf8Pending_ > 0) {
      if (c < utf8Low_ || c > utf8High_) fail("a string is not valid UTF-8");
      utf8Low_ = 0x80;
      utf8High_ = 0xBF;
      --utf8Pending_;
      ++i;
      continue;
    }
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      while (i + 8 <= n && !holdsSpecialByte(text.data() + i)) i += 8;
      continue;
    }
    if (c == '"') {
      const std::string_view run = text.substr(start, i - start);
      state_ = State::String;  // stringEnded moves on
      stringEnded(run);
      return i + 1;
    }
    if (c == '\\') {
      token_.append(text.substr(start, i - start));
      tokenCopied_ = true;
      state_ = State::Escape;
      return i + 1;
    }
    if (c < 0x20) fail(c == 0 ? "NUL byte" : "a control character in a string");
    // The lead byte of a multi-byte sequence: its length, and the range of
    // the next byte that excludes overlong forms, surrogates and values
    // past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
      utf8Pending_ = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      utf8Pending_ = 2;
      if (c == 0xE0) utf8Low_ = 0xA0;
      if (c == 0xED) utf8High_ = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      utf8Pending_ = 3;
      if (c == 0xF0) utf8Low_ = 0x90;
      if (c == 0xF4) utf8High_ = 0x8F;
    } else {
      fail("a string is not valid UTF-8");
    }
    ++i;
  }
  token_.append(text.substr(start, n - start));
  tokenCopied_ = true;
  return n;
}

void PushParser::stringEnded(std::string_view chunkRun) {
  if (utf8Pending_ > 0) fail("a string is not valid UTF-8");
  std::string_view value = chunkRun;
  if (tokenCopied_) {
    token_.append(chunkRun);
    value = token_;
  }
  if (stringIsKey_) {
    if (value.size() > Value::kMaxNameSize) fail("a member name is too long");
    stringIsKey_ = false;
    events_.key(value);
    token_.clear();
    state_ = State::Colon;
    return;
  }
  events_.string(value);
  token_.clear();
  valueEnded();
}

void PushParser::escapeChar(char c) {
  if (c == 'u') {
    state_ = State::UnicodeEscape;
    hexCount_ = 0;
    hexValue_ = 0;
    return;
  }
  const char plain = escaped(c);
  if (plain == '\0') fail("an invalid escape");
  token_ += plain;
  state_ = State::String;
}

void PushParser::hexDigit(char c) {
  std::uint32_t digit = 0;
  if (c >= '0' && c <= '9') {
    digit = static_cast<std::uint32_t>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    digit = static_cast<std::uint32_t>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    digit = static_cast<std::uint32_t>(c - 'A' + 10);
  } else {
    fail("an invalid \\u escape");
  }
  hexValue_ = hexValue_ * 16 + digit;
  if (++hexCount_ == 4) codePoint(hexValue_);
}

void PushParser::codePoint(std::uint32_t cp) {
  state_ = State::String;
  if (highSurrogate_ != 0) {
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      appendCodePoint(((highSurrogate_ - 0xD800) << 10 | (cp - 0xDC00)) + 0x10000);
      highSurrogate_ = 0;
      return;
    }
    loneHighSurrogate();  // and `cp` stands on its own
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    highSurrogate_ = cp;
    state_ = State::SurrogateBackslash;
    return;
  }
  // A low surrogate alone is encoded as if it were a character.
  appendCodePoint(cp);
}

void PushParser::loneHighSurrogate() {
  countRefusedSpot();
  // Masked into the low surrogate range, as Document::parse masks it.
  appendCodePoint(0xDC00 | (highSurrogate_ & 0xFF));
  highSurrogate_ = 0;
}

void PushParser::appendCodePoint(std::uint32_t cp) {
  if (cp < 0x80) {
    token_ += static_cast<char>(cp);
  } else if (cp < 0x800) {
    token_ += static_cast<char>(0xC0 | (cp >> 6));
    token_ += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    token_ += static_cast<char>(0xE0 | (cp >> 12));
    token_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    token_ += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    token_ += static_cast<char>(0xF0 | (cp >> 18));
    token_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    token_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    token_ += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Number grammar, by step:
//   0 start: '-' or a digit      1 after '-': a digit
//   2 after a leading '0'        3 in integer digits
//   4 after '.': a digit         5 in fraction digits
//   6 after 'e': sign or digit   7 after the exponent's sign: a digit
//   8 in exponent digits
bool PushParser::numberChar(char c) {
  switch (numberStep_) {
    case 0:
      if (c == '-') {
        numberStep_ = 1;
        return true;
      }
      [[fallthrough]];
    case 1:
      if (!isDigit(c)) fail("an invalid value");
      numberStep_ = c == '0' ? 2 : 3;
      ++integerDigits_;
      return true;
    case 3:
      if (isDigit(c)) {
        ++integerDigits_;
        return true;
      }
      [[fallthrough]];
    case 2:
      if (c == '.') {
        numberStep_ = 4;
        return true;
      }
      if (c == 'e' || c == 'E') {
        numberStep_ = 6;
        return true;
      }
      return false;
    case 4:
      if (!isDigit(c)) fail("a number lacks its fraction digits");
      numberStep_ = 5;
      return true;
    case 5:
      if (isDigit(c)) return true;
      if (c == 'e' || c == 'E') {
        numberStep_ = 6;
        return true;
      }
      return false;
    case 6:
      if (c == '+' || c == '-') {
        exponentNegative_ = c == '-';
        numberStep_ = 7;
        return true;
      }
      [[fallthrough]];
    case 7:
      if (!isDigit(c)) fail("a number lacks its exponent digits");
      numberStep_ = 8;
      ++exponentDigits_;
      return true;
    default:
      if (isDigit(c)) {
        ++exponentDigits_;
        return true;
      }
      return false;
  }
}

void PushParser::numberEnded() {
  if (!swallowing_) {
    if (numberStep_ != 2 && numberStep_ != 3 && numberStep_ != 5 && numberStep_ != 8) {
      fail(numberStep_ == 4 ? "a number lacks its fraction digits" : "a number lacks digits");
    }
    // Only an integer part of some 308 digits or a positive exponent of three
    // digits or more can take a number past the double range.
    const bool large = integerDigits_ >= 300 || (!exponentNegative_ && exponentDigits_ >= 3);
    if (large && refusedAsTooBig(token_)) {
      countRefusedSpot();
      // Document::parse masks such a number together with every number
      // character that follows it ("1e999e5" is one number there), so the
      // number goes on as long as they do.
      swallowing_ = true;
      return;
    }
  }
  swallowing_ = false;
  events_.number(token_);
  token_.clear();
  valueEnded();
}

void PushParser::valueStarts(char c) {
  switch (c) {
    case '{':
      open('{');
      return;
    case '[':
      open('[');
      return;
    case '"':
      stringIsKey_ = false;
      state_ = State::String;
      token_.clear();
      tokenCopied_ = false;
      return;
    case 't':
      literal_ = "true";
      break;
    case 'f':
      literal_ = "false";
      break;
    case 'n':
      literal_ = "null";
      break;
    default:
      if (c == '-' || isDigit(c)) {
        state_ = State::Number;
        token_.clear();
        numberStep_ = 0;
        integerDigits_ = 0;
        exponentDigits_ = 0;
        exponentNegative_ = false;
        numberChar(c);
        token_ += c;
        return;
      }
      fail("an invalid value");
  }
  literalSeen_ = 1;
  state_ = State::Literal;
}

void PushParser::open(char bracket) {
  if (open_.size() >= kMaxDepth) fail("nesting deeper than the supported limit");
  open_.push_back(bracket);
  if (bracket == '{') {
    events_.startObject();
    state_ = State::KeyOrObjectEnd;
  } else {
    events_.startArray();
    state_ = State::ValueOrArrayEnd;
  }
}

void PushParser::close(char bracket) {
  if (open_.back() != bracket) fail("a closing bracket does not match");
  open_.pop_back();
  if (bracket == '{') {
    events_.endObject();
  } else {
    events_.endArray();
  }
  valueEnded();
}

void PushParser::valueEnded() { state_ = open_.empty() ? State::AfterRoot : State::CommaOrEnd; }

void PushParser::finish() {
  while (state_ == State::Number && open_.empty()) numberEnded();
  if (state_ != State::AfterRoot) fail("the text ends before its value does");
}

}  // namespace accbridge::json
