#include "api/utils/json_text_form.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace accbridge {

namespace {

// Formats a finite double from its shortest digits: positional when the first
// significant digit's power of ten lies in [-4, 15], scientific otherwise.
std::string shortestDoubleText(double value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // scientific is "[-]d[.ddd]e(+|-)XX"
  const bool negative = scientific.front() == '-';
  const std::size_t ePos = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());

  std::string text = negative ? "-" : "";
  if (exponent >= -4 && exponent <= 15) {
    if (exponent < 0) {
      text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
      const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= integerDigits) {
        text += digits + std::string(integerDigits - digits.size(), '0') + ".0";
      } else {
        text += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
      }
    }
    return text;
  }
  text += digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  char exponentText[16];
  std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+',
                std::abs(exponent));
  return text + exponentText;
}

// A decimal without exponent (its point at `dot`) that has at most 15
// significant digits is already the shortest text of its double: no other
// decimal of that many digits or fewer rounds to the same double. When its
// first significant digit also lies where the positional form is used, it is
// written as it stands, less the trailing zeros of its fraction, with no
// conversion (the common case of amounts). Gives false, appending nothing,
// for every other number, zeros included (they keep their sign).
bool appendShortDecimal(std::string& out, std::string_view number, std::size_t dot) {
  const std::string_view integer = number.substr(0, dot);  // "-" and digits, no leading zero
  std::string_view fraction = number.substr(dot + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  const std::size_t integerDigits = integer.size() - (integer.front() == '-' ? 1 : 0);
  const bool integerIsZero = integer.back() == '0' && integerDigits == 1;
  std::size_t significant = 0;
  if (integerIsZero) {
    const std::size_t zeros = fraction.find_first_not_of('0');
    // A zero, or a first significant digit below 10^-4 (scientific form).
    if (zeros == std::string_view::npos || zeros > 3) return false;
    significant = fraction.size() - zeros;
  } else {
    significant = integerDigits + fraction.size();
  }
  // This also keeps out integer parts past 10^15, whose form is scientific.
  if (significant > 15) return false;
  out += integer;
  out += '.';
  out += fraction.empty() ? std::string_view("0") : fraction;
  return true;
}

void appendQuoted(std::string& out, std::string_view text) {
  const bool hasSingle = text.find('\'') != std::string_view::npos;
  const bool hasDouble = text.find('"') != std::string_view::npos;
  const char quote = hasSingle && !hasDouble ? '"' : '\'';
  out += quote;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // C1 control characters (U+0080..U+009F) are not printable either.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i + 1]));
      out += escape;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
}

}  // namespace

std::string jsonNumberText(std::string_view number) {
  std::string text;
  appendJsonNumberText(text, number);
  return text;
}

std::string_view jsonNumberText(std::string_view number, std::string& storage) {
  // An integer other than "-0"; one look at each character (find_first_of
  // would search its set for each).
  bool asWritten = number != "-0";
  for (std::size_t i = 0; asWritten && i < number.size(); ++i) {
    asWritten = number[i] != '.' && number[i] != 'e' && number[i] != 'E';
  }
  if (asWritten) return number;
  storage.clear();
  appendJsonNumberText(storage, number);
  return storage;
}

void appendJsonNumberText(std::string& out, std::string_view number) {
  // One look at each character (find_first_of would search its set for each).
  std::size_t dot = std::string_view::npos;
  bool exponent = false;
  for (std::size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    if (c == '.') dot = i;
    exponent = exponent || c == 'e' || c == 'E';
  }
  if (dot == std::string_view::npos && !exponent) {
    out += number == "-0" ? std::string_view("0") : number;
    return;
  }
  if (!exponent && appendShortDecimal(out, number, dot)) return;
  // strtod rounds correctly, gives +-HUGE_VAL past the double range and a
  // signed zero below it; the program runs in the "C" locale.
  const std::string terminated(number);
  out += shortestDoubleText(std::strtod(terminated.c_str(), nullptr));
}

void NestedTextBuilder::clear() {
  out_.clear();
  filled_.clear();
  afterKey_ = false;
}

void NestedTextBuilder::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (filled_.empty()) return;
  if (filled_.back()) out_ += ", ";
  filled_.back() = true;
}

void NestedTextBuilder::null() {
  beforeValue();
  out_ += "None";
}

void NestedTextBuilder::boolean(bool value) {
  beforeValue();
  out_ += value ? "True" : "False";
}

void NestedTextBuilder::number(std::string_view text) {
  beforeValue();
  appendJsonNumberText(out_, text);
}

void NestedTextBuilder::string(std::string_view text) {
  beforeValue();
  appendQuoted(out_, text);
}

void NestedTextBuilder::key(std::string_view name) {
  if (filled_.back()) out_ += ", ";
  filled_.back() = true;
  appendQuoted(out_, name);
  out_ += ": ";
  afterKey_ = true;
}

void NestedTextBuilder::startObject() {
  beforeValue();
  out_ += '{';
  filled_.push_back(false);
}

void NestedTextBuilder::endObject() {
  filled_.pop_back();
  out_ += '}';
}

void NestedTextBuilder::startArray() {
  beforeValue();
  out_ += '[';
  filled_.push_back(false);
}

void NestedTextBuilder::endArray() {
  filled_.pop_back();
  out_ += ']';
}

std::string jsonValueText(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null:
      return "None";
    case json::Kind::True:
      return "True";
    case json::Kind::False:
      return "False";
    case json::Kind::Number:
      return jsonNumberText(value.text());
    case json::Kind::String:
      return std::string(value.text());
    case json::Kind::Array:
    case json::Kind::Object:
      break;
  }
  return jsonNestedText(value);
}

std::string jsonNestedText(const json::Value& value) {
  NestedTextBuilder builder;
  json::emitEvents(value, builder);
  return std::move(builder.text());
}

std::string csvCellText(const json::Value& value) {
  return value.isNull() ? std::string() : jsonValueText(value);
}

}  // namespace accbridge
