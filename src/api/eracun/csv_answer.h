#pragma once

// What the four e-invoice methods that answer with a table share: reading a
// 200 answer as JSON, testing its shape, and converting it to CSV with the
// response text as the fallback.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "platform/http_response.h"

namespace accbridge::eracun {

// The body of a 200 answer, parsed; nothing for any other status, whose text
// is written as it is. A 200 body that is not JSON throws json::ParseError and
// so ends the run: it is neither a table nor an error text of the service.
std::optional<json::Document> answerOf(const platform::HttpResponse& response);

// True for an object that has every named member, whatever its value.
template <std::size_t N>
bool hasMembers(const json::Value& value, const std::array<std::string_view, N>& names) {
  if (!value.isObject()) return false;
  for (std::string_view name : names) {
    if (value.find(name) == nullptr) return false;
  }
  return true;
}

// True for an array, empty or not, whose every element has the named members.
template <std::size_t N>
bool isListOfItemsWith(const json::Value& value, const std::array<std::string_view, N>& names) {
  if (!value.isArray()) return false;
  for (const json::Value& item : value.children()) {
    if (!hasMembers(item, names)) return false;
  }
  return true;
}

using CsvConverter = void (*)(const json::Value& data, const std::filesystem::path& output_path);

// Converts `table` into the output file. False when that fails in any way; the
// caller then writes the response text over whatever the conversion left, and
// the converter's message is meant for no one.
bool convertedToCsv(CsvConverter convert, const json::Value& table, const std::string& outputPath);

}  // namespace accbridge::eracun
