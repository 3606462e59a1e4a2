#pragma once

// Base of the e-invoice methods whose 200 answer is a table: the answer is read
// as JSON, its shape tested, and its table converted to CSV. Any other answer,
// or a conversion that fails, leaves the response text in the output file.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "api/eracun/request_eracun.h"
#include "json/json.h"

namespace accbridge::eracun {

class CsvAnswerRequest : public ERACUN_REQUEST {
 public:
  using ERACUN_REQUEST::ERACUN_REQUEST;

  void handleOutput(Answer& answer, const std::string& outputPath, const Arguments& args) final;
  // The parsed answer when it has status 200 and the expected shape, nothing
  // otherwise. Throws json::ParseError when a 200 body is not JSON: it is
  // neither a table nor an error text of the service, so the run ends.
  std::optional<json::Document> validateResponse(const HttpResponse& response) const;

 protected:
  using CsvConverter = void (*)(const json::Value& data, const std::filesystem::path& output_path);

  // The part of a parsed answer that becomes the CSV file, or nullptr when the
  // answer lacks the expected shape.
  virtual const json::Value* tableOf(const json::Value& answer) const = 0;
  // parse_json_list_to_csv or parse_json_object_to_csv.
  virtual CsvConverter converter() const = 0;
};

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

}  // namespace accbridge::eracun
