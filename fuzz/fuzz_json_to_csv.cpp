// JSON answers through the two CSV converters and the JSON value text form.
//
// Input: a JSON text, as a service would answer. Checks:
//  - both converters either refuse the data up front (the file untouched),
//    or leave exactly the records they must, failing exactly when a row
//    cannot be written;
//  - every number's text reads back as the same double (integers keep every
//    digit), in positional or scientific form by its exponent, with no
//    digit more than needed;
//  - every string comes back unchanged from its quoted nested form (member
//    names are quoted the same way);
//  - the conversion made while the text arrives in pieces (the reader in
//    pieces and the streamed table) gives the same bytes as both converters,
//    and succeeds exactly when they do; a text that the whole-text reader
//    refuses is refused in pieces too.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/utils/csv_table_stream.h"
#include "api/utils/json_text_form.h"
#include "api/utils/parse_json_list_to_csv.h"
#include "api/utils/parse_json_object_to_csv.h"
#include "json/json.h"
#include "json/json_push_parser.h"
#include "support/csv_oracle.h"
#include "support/fuzz_support.h"

using namespace accbridge;
using accbridge::fuzz::fail;

namespace {

constexpr std::string_view kEarlierContent = "left by an earlier run";

// Significant digits of a decimal text: sign, point and exponent dropped,
// leading and trailing zeros too.
std::string significantDigits(std::string_view text) {
  text = text.substr(0, text.find_first_of("eE"));
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

void checkNumber(std::string_view source) {
  const std::string text = jsonNumberText(source);
  if (source.find_first_of(".eE") == std::string_view::npos) {
    FUZZ_CHECK(text == (source == "-0" ? std::string_view("0") : source),
               "an integer does not keep its digits");
    return;
  }
  const double value = std::strtod(std::string(source).c_str(), nullptr);
  if (std::isinf(value)) {
    FUZZ_CHECK(text == (value < 0 ? "-inf" : "inf"), "a number beyond the double range");
    return;
  }
  const double back = std::strtod(text.c_str(), nullptr);
  FUZZ_CHECK(back == value && std::signbit(back) == std::signbit(value),
             "a number's text does not read back as the same double");
  if (value == 0) {
    FUZZ_CHECK(text == (std::signbit(value) ? "-0.0" : "0.0"), "zero is written as 0.0");
    return;
  }
  char shortest[64];
  const auto end =
      std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
  const std::string_view scientific(shortest, static_cast<std::size_t>(end - shortest));
  const int exponent = std::atoi(std::string(scientific.substr(scientific.find('e') + 1)).c_str());
  FUZZ_CHECK(significantDigits(text) == significantDigits(scientific),
             "a number is not written with its shortest digits");
  const std::size_t e = text.find('e');
  if (exponent >= -4 && exponent <= 15) {
    FUZZ_CHECK(e == std::string::npos, "a number in range is written in scientific form");
    const std::size_t point = text.find('.');
    FUZZ_CHECK(point != std::string::npos && point + 1 < text.size(),
               "a positional number lacks a digit after the point");
  } else {
    FUZZ_CHECK(e != std::string::npos, "a number out of range is written positionally");
    const std::string_view tail = std::string_view(text).substr(e + 1);
    FUZZ_CHECK(tail.size() >= 3 && (tail[0] == '+' || tail[0] == '-'),
               "an exponent lacks its sign or its two digits");
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes the quoting of the nested form.
std::string unquote(std::string_view quoted) {
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == quoted.back() &&
                 (quoted.front() == '\'' || quoted.front() == '"'),
             "a nested string is not enclosed in quotes");
  const char quote = quoted.front();
  std::string text;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == quote) fail("an enclosing quote stands unescaped inside a nested string");
    if (c != '\\') {
      text += c;
      continue;
    }
    FUZZ_CHECK(i + 2 < quoted.size(), "a nested string ends in a lone backslash");
    const char escaped = quoted[++i];
    switch (escaped) {
      case '\\':
        text += '\\';
        break;
      case 't':
        text += '\t';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case '\'':
      case '"':
        FUZZ_CHECK(escaped == quote, "a quote that does not enclose the string is escaped");
        text += escaped;
        break;
      case 'x': {
        FUZZ_CHECK(i + 3 < quoted.size(), "a short \\x escape");
        const int high = hexDigit(quoted[i + 1]);
        const int low = hexDigit(quoted[i + 2]);
        FUZZ_CHECK(high >= 0 && low >= 0, "a \\x escape without two hex digits");
        const int code = high * 16 + low;
        if (code >= 0x80) text += '\xC2';  // U+0080..U+009F in UTF-8
        text += static_cast<char>(code);
        i += 2;
        break;
      }
      default:
        fail("an unknown escape in a nested string");
    }
  }
  return text;
}

void checkNestedString(std::string_view quoted, std::string_view original) {
  const bool hasSingle = original.find('\'') != std::string_view::npos;
  const bool hasDouble = original.find('"') != std::string_view::npos;
  FUZZ_CHECK(quoted.front() == (hasSingle && !hasDouble ? '"' : '\''),
             "a nested string is enclosed in the wrong quotes");
  if (unquote(quoted) != original) {
    fail("a nested string does not come back unchanged",
         fuzz::printable(original) + " -> " + fuzz::printable(quoted));
  }
}

void checkTextForms(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Number:
      checkNumber(value.text());
      break;
    case json::Kind::String:
      FUZZ_CHECK(jsonValueText(value) == value.text(), "a string's text form is not the string");
      checkNestedString(jsonNestedText(value), value.text());
      break;
    case json::Kind::Array:
    case json::Kind::Object:
      for (const json::Value& child : value.children()) checkTextForms(child);
      break;
    default:
      break;
  }
}

template <typename Converter>
void checkConverter(Converter convert, bool accepts, std::string_view refusal,
                    fuzz::CsvExpectation (*expect)(const json::Value&), const json::Value& root,
                    std::string_view input) {
  const auto file = fuzz::scratchDir() / "table.csv";
  fuzz::writeFile(file, kEarlierContent);
  bool failed = false;
  std::string message;
  try {
    convert(root, file);
  } catch (const JsonToCsvError& error) {
    failed = true;
    message = error.what();
  }
  if (!accepts) {
    FUZZ_CHECK(failed && message == refusal, "data of the wrong shape is not refused");
    FUZZ_CHECK(fuzz::readFile(file) == kEarlierContent, "a refused conversion touched the file");
    return;
  }
  if (failed) {
    FUZZ_CHECK(message.rfind("Failed to write CSV: ", 0) == 0, "a write failure's message");
  }
  fuzz::checkCsvFile(fuzz::readFile(file), expect(root), failed, input);
}

// Whether the text reads in pieces of `piece` bytes, converting the table
// of `place` as it goes; the records in `csv`.
bool convertInPieces(std::string_view text, TableShape::Place place, std::size_t piece,
                     std::string& csv, bool& converted) {
  CsvTableStream table({place, {}}, [&csv](std::string_view record) { csv += record; });
  json::PushParser parser(table);
  try {
    for (std::size_t at = 0; at < text.size(); at += piece) parser.feed(text.substr(at, piece));
    parser.finish();
  } catch (const json::ParseError&) {
    return false;
  }
  converted = table.converted();
  return true;
}

template <typename Converter>
void checkStreamed(Converter convert, TableShape::Place place, const json::Value& root,
                   std::string_view input) {
  const auto file = fuzz::scratchDir() / "whole.csv";
  fuzz::writeFile(file, "");
  bool wholeConverted = true;
  try {
    convert(root, file);
  } catch (const JsonToCsvError&) {
    wholeConverted = false;
  }
  std::string csv;
  bool converted = false;
  const std::size_t piece = 1 + (input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 13);
  FUZZ_CHECK(convertInPieces(input, place, piece, csv, converted),
             "a text the whole-text reader reads is refused in pieces");
  FUZZ_CHECK(converted == wholeConverted, "a streamed table converts otherwise than whole");
  if (converted) FUZZ_CHECK(csv == fuzz::readFile(file), "a streamed table gives other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::asText(data, size);
  json::Document document;
  try {
    document = json::Document::parse(input);
  } catch (const json::ParseError&) {
    std::string csv;
    bool converted = false;
    FUZZ_CHECK(!convertInPieces(input, TableShape::Place::RootList, 3, csv, converted),
               "a text the whole-text reader refuses is read in pieces");
    return 0;
  }
  const json::Value& root = document.root();
  checkTextForms(root);
  checkConverter(parse_json_list_to_csv, root.isArray() && !root.empty(),
                 "Data must be a non-empty list", fuzz::expectListCsv, root, input);
  checkConverter(parse_json_object_to_csv, root.isObject(), "Data must be a dictionary",
                 fuzz::expectObjectCsv, root, input);
  checkStreamed(parse_json_list_to_csv, TableShape::Place::RootList, root, input);
  checkStreamed(parse_json_object_to_csv, TableShape::Place::RootObject, root, input);
  return 0;
}
