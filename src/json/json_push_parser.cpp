#include "json/json_push_parser.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#define ACCBRIDGE_JSON_SSE2 1
#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif
#endif

namespace accbridge::json {

namespace {

bool isWhiteSpace(char c) {
  // Most bytes between tokens are not white space; one comparison tells.
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\n' || c == '\r' || c == '\t');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipWhiteSpace(const char* p, const char* end) {
  // Tokens mostly follow one another directly or after a single space.
  if (p != end && static_cast<unsigned char>(*p) > ' ') return p;
  while (p != end && isWhiteSpace(*p)) ++p;
  return p;
}

// A byte that stands for itself inside a string: not a control character, a
// quote, a backslash, or part of a multi-byte sequence.
bool isPlainStringByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

#if defined(ACCBRIDGE_JSON_SSE2)
int lowestSetBit(unsigned mask) {
#if defined(_MSC_VER)
  unsigned long index = 0;
  _BitScanForward(&index, mask);
  return static_cast<int>(index);
#else
  return __builtin_ctz(mask);
#endif
}
#else
// Eight bytes at once: whether any is not plain inside a string.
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
#endif

// The first byte at or after `p` that is not plain inside a string, or `end`.
// Strings are most of an answer's bytes, so they are scanned a block at a time.
const char* skipPlainStringBytes(const char* p, const char* end) {
#if defined(ACCBRIDGE_JSON_SSE2)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Compared as signed bytes, the control characters and the bytes of
    // multi-byte sequences (0x80 and up, negative) all lie below the space.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmplt_epi8(bytes, space));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) return p + lowestSetBit(mask);
    p += 16;
  }
#else
  while (end - p >= 8 && !holdsSpecialByte(p)) p += 8;
#endif
  while (p != end && isPlainStringByte(*p)) ++p;
  return p;
}

// The first byte at or after `p` that is not a digit, or `end`.
const char* skipDigits(const char* p, const char* end) {
#if defined(ACCBRIDGE_JSON_SSE2)
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8('9');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bytes of 0x80 and up are negative, so below '0', as signed bytes.
    const __m128i notDigit = _mm_or_si128(_mm_cmplt_epi8(bytes, zero), _mm_cmpgt_epi8(bytes, nine));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(notDigit));
    if (mask != 0) return p + lowestSetBit(mask);
    p += 16;
  }
#endif
  while (p != end && isDigit(*p)) ++p;
  return p;
}

// What the lead byte of a multi-byte sequence asks of the bytes after it:
// how many continuation bytes follow, and the range of the first of them,
// which excludes overlong forms, surrogates and values past U+10FFFF. A
// byte that cannot lead a sequence asks for none.
struct Utf8Lead {
  int continuations;
  unsigned char low;
  unsigned char high;
};

Utf8Lead utf8Lead(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  if (c >= 0xE0 && c <= 0xEF) {
    return {2, static_cast<unsigned char>(c == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(c == 0xED ? 0x9F : 0xBF)};
  }
  if (c >= 0xF0 && c <= 0xF4) {
    return {3, static_cast<unsigned char>(c == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(c == 0xF4 ? 0x8F : 0xBF)};
  }
  return {0, 0, 0};
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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

void PushParser::feed(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    switch (state_) {
      case State::String:
        p = resumeString(p, end);
        break;
      case State::Number:
        p = continueNumber(p, end);
        break;
      case State::Literal:
        p = continueLiteral(p, end);
        break;
      case State::Escape:
      case State::UnicodeEscape:
      case State::SurrogateBackslash:
      case State::SurrogateU:
        if (escapeStep(*p)) ++p;
        break;
      default:
        p = readTokens(p, end);
        break;
    }
  }
}

const char* PushParser::readTokens(const char* p, const char* end) {
  while (betweenTokens()) {
    p = skipWhiteSpace(p, end);
    if (p == end) return end;
    const char c = *p;
    if (c == '\0') fail("NUL byte");
    switch (state_) {
      case State::Value:
        p = readValue(p, end);
        break;
      case State::ValueOrArrayEnd:
        if (c == ']') {
          close('[');
          ++p;
        } else {
          p = readValue(p, end);
        }
        break;
      case State::KeyOrObjectEnd:
        if (c == '}') {
          close('{');
          ++p;
          break;
        }
        [[fallthrough]];
      case State::Key:
        if (c != '"') fail("a member name is missing");
        p = startString(true, p + 1, end);
        break;
      case State::Colon:
        if (c != ':') fail("a colon is missing after a member name");
        state_ = State::Value;
        ++p;
        break;
      case State::CommaOrEnd:
        if (c == ',') {
          state_ = open_.back() == '{' ? State::Key : State::Value;
        } else if (c == ']' || c == '}') {
          close(c == ']' ? '[' : '{');
        } else {
          fail("a comma or a closing bracket is missing");
        }
        ++p;
        break;
      default:  // State::AfterRoot
        fail("the document holds more than one value");
    }
  }
  return p;
}

const char* PushParser::readValue(const char* p, const char* end) {
  switch (*p) {
    case '{':
      open('{');
      return p + 1;
    case '[':
      open('[');
      return p + 1;
    case '"':
      return startString(false, p + 1, end);
    case 't':
      return readLiteral("true", p, end);
    case 'f':
      return readLiteral("false", p, end);
    case 'n':
      return readLiteral("null", p, end);
    default:
      if (*p == '-' || isDigit(*p)) return readNumber(p, end);
      fail("an invalid value");
  }
}

const char* PushParser::startString(bool isKey, const char* p, const char* end) {
  // token_ is empty here: every string and number empties it when it ends.
  stringIsKey_ = isKey;
  state_ = State::String;
  tokenCopied_ = false;
  return readString(p, end);
}

const char* PushParser::resumeString(const char* p, const char* end) {
  // The string went on past an earlier piece, so it is copied already; a
  // sequence that piece's end cut owes its remaining bytes first.
  const char* const owed = p;
  p = readOwedContinuationBytes(p, end);
  token_.append(owed, p);
  return readString(p, end);
}

const char* PushParser::readString(const char* p, const char* end) {
  // The run of plain bytes since `run` is copied only when the string
  // leaves this piece or holds an escape; a string that lies whole in the
  // piece is handed on as a view into it.
  const char* run = p;
  for (;;) {
    p = skipPlainStringBytes(p, end);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      stringEnded(std::string_view(run, static_cast<std::size_t>(p - run)));
      return takeSeparator(p + 1, end);
    }
    if (c == '\\') {
      token_.append(run, p);
      tokenCopied_ = true;
      // A two-byte escape in the piece is decoded here; \u escapes and
      // escapes cut by the piece's end go through the escape steps.
      if (end - p < 2 || p[1] == 'u') {
        state_ = State::Escape;
        return p + 1;
      }
      escapeChar(p[1]);
      p += 2;
      run = p;
      continue;
    }
    if (c < 0x20) fail(c == 0 ? "NUL byte" : "a control character in a string");
    p = readMultiByte(p, end);
  }
  token_.append(run, end);
  tokenCopied_ = true;
  return end;
}

const char* PushParser::readMultiByte(const char* p, const char* end) {
  const Utf8Lead lead = utf8Lead(static_cast<unsigned char>(*p));
  if (lead.continuations == 0) fail("a string is not valid UTF-8");
  if (end - p > lead.continuations) {
    // The whole sequence lies in the piece: checked at once.
    const auto second = static_cast<unsigned char>(p[1]);
    bool valid = second >= lead.low && second <= lead.high;
    for (int k = 2; k <= lead.continuations; ++k) valid = valid && isContinuationByte(p[k]);
    if (!valid) fail("a string is not valid UTF-8");
    return p + 1 + lead.continuations;
  }
  // The piece ends inside the sequence: what it owes is checked byte by byte,
  // here and at the start of the next piece.
  utf8Pending_ = lead.continuations;
  utf8Low_ = lead.low;
  utf8High_ = lead.high;
  return readOwedContinuationBytes(p + 1, end);
}

const char* PushParser::readOwedContinuationBytes(const char* p, const char* end) {
  for (; utf8Pending_ > 0 && p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < utf8Low_ || c > utf8High_) fail("a string is not valid UTF-8");
    utf8Low_ = 0x80;
    utf8High_ = 0xBF;
    --utf8Pending_;
  }
  return p;
}

void PushParser::stringEnded(std::string_view chunkRun) {
  if (!tokenCopied_) {
    reportString(chunkRun);
    return;
  }
  token_.append(chunkRun);
  reportString(token_);
  token_.clear();
}

void PushParser::reportString(std::string_view value) {
  if (stringIsKey_) {
    if (value.size() > Value::kMaxNameSize) fail("a member name is too long");
    events_.key(value);
    state_ = State::Colon;
    return;
  }
  events_.string(value);
  valueEnded();
}

bool PushParser::escapeStep(char c) {
  switch (state_) {
    case State::Escape:
      escapeChar(c);
      return true;
    case State::UnicodeEscape:
      hexDigit(c);
      return true;
    case State::SurrogateBackslash:
      if (c == '\\') {
        state_ = State::SurrogateU;
        return true;
      }
      // No partner follows: the byte belongs to the string again.
      loneHighSurrogate();
      state_ = State::String;
      return false;
    default:  // State::SurrogateU
      if (c == 'u') {
        state_ = State::UnicodeEscape;
        hexCount_ = 0;
        hexValue_ = 0;
      } else {
        // The backslash begins an escape of its own.
        loneHighSurrogate();
        escapeChar(c);
      }
      return true;
  }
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
  // Moved into the low surrogate range: still three bytes that no UTF-8 text
  // holds, so that a writer refuses them, but no longer a high surrogate that
  // a low one written after it could pair with into a character.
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

// Number grammar, `-? int frac? exp?` with no bound on any part, by step:
//   0 start: '-' or a digit      1 after '-': a digit
//   2 after a leading '0'        3 in integer digits
//   4 after '.': a digit         5 in fraction digits
//   6 after 'e': sign or digit   7 after the exponent's sign: a digit
//   8 in exponent digits
// A number ends at the first byte that does not continue it; what that byte
// may be is then up to the tokens around it, so "1e999e5" or "0-1" is refused
// there as a value followed by something that is not a comma or a bracket.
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
      return true;
    case 3:
      if (isDigit(c)) return true;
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
        numberStep_ = 7;
        return true;
      }
      [[fallthrough]];
    case 7:
      if (!isDigit(c)) fail("a number lacks its exponent digits");
      numberStep_ = 8;
      return true;
    default:
      return isDigit(c);
  }
}

void PushParser::numberEnded() {
  // Steps 2, 3, 5 and 8 are the ones where the digits a part needs are in.
  if (numberStep_ != 2 && numberStep_ != 3 && numberStep_ != 5 && numberStep_ != 8) {
    fail(numberStep_ == 4 ? "a number lacks its fraction digits" : "a number lacks digits");
  }
  events_.number(token_);
  token_.clear();
  valueEnded();
}

const char* PushParser::readNumber(const char* p, const char* end) {
  // The same grammar as numberChar. A number that the piece's end may cut,
  // or one that breaks the grammar, is left to the steps from its first byte,
  // which then decide exactly as for a number split across pieces.
  const char* q = p;
  if (*q == '-') ++q;
  const char* const integer = q;
  q = q != end && *q == '0' ? q + 1 : skipDigits(q, end);
  bool wellFormed = q != integer;
  if (wellFormed && q != end && *q == '.') {
    const char* const fraction = q + 1;
    q = skipDigits(fraction, end);
    wellFormed = q != fraction;
  }
  if (wellFormed && q != end && (*q == 'e' || *q == 'E')) {
    ++q;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    const char* const exponent = q;
    q = skipDigits(exponent, end);
    wellFormed = q != exponent;
  }
  if (!wellFormed || q == end) return startNumberSteps(p, end);
  events_.number(std::string_view(p, static_cast<std::size_t>(q - p)));
  valueEnded();
  return takeSeparator(q, end);
}

const char* PushParser::startNumberSteps(const char* p, const char* end) {
  state_ = State::Number;
  token_.clear();
  numberStep_ = 0;
  return continueNumber(p, end);
}

const char* PushParser::continueNumber(const char* p, const char* end) {
  const char* const start = p;
  while (p != end && numberChar(*p)) ++p;
  token_.append(start, p);
  if (p != end) {
    numberEnded();
    return takeSeparator(p, end);
  }
  return p;
}

const char* PushParser::readLiteral(std::string_view literal, const char* p, const char* end) {
  literal_ = literal;
  if (static_cast<std::size_t>(end - p) >= literal.size() &&
      std::equal(literal.begin(), literal.end(), p)) {
    literalEnded();
    return takeSeparator(p + literal.size(), end);
  }
  // Cut by the piece's end, or wrong: matched byte by byte, which also
  // refuses it at the same byte whichever way the text is split.
  literalSeen_ = 1;
  state_ = State::Literal;
  return p + 1;
}

const char* PushParser::continueLiteral(const char* p, const char* end) {
  for (; p != end; ++p) {
    if (*p != literal_[literalSeen_]) fail("invalid literal");
    if (++literalSeen_ == literal_.size()) {
      literalEnded();
      return p + 1;
    }
  }
  return p;
}

void PushParser::literalEnded() {
  // The three literals differ in their first letter.
  if (literal_[0] == 'n') {
    events_.null();
  } else {
    events_.boolean(literal_[0] == 't');
  }
  valueEnded();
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

const char* PushParser::takeSeparator(const char* p, const char* end) {
  if (p == end) return p;
  if (state_ == State::Colon && *p == ':') {
    state_ = State::Value;
  } else if (state_ == State::CommaOrEnd && *p == ',') {
    state_ = open_.back() == '{' ? State::Key : State::Value;
  } else {
    return p;
  }
  ++p;
  return p != end && *p == ' ' ? p + 1 : p;
}

void PushParser::valueEnded() { state_ = open_.empty() ? State::AfterRoot : State::CommaOrEnd; }

void PushParser::finish() {
  // Only a number that stands alone can end with the text.
  if (state_ == State::Number && open_.empty()) numberEnded();
  if (state_ != State::AfterRoot) fail("the text ends before its value does");
}

}  // namespace accbridge::json
