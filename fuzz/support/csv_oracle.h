#pragma once

// An independent reading of the semicolon CSV format, and what the JSON-to-CSV
// converters must leave in their file for a given JSON value. The fuzz targets
// compare the two.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace accbridge::fuzz {

using Records = std::vector<std::vector<std::string>>;

// Reads a whole file in the semicolon CSV format: every record ends in CR LF,
// fields are quoted exactly when they must be. Nothing, with `error` set, when
// the bytes are not in that form.
std::optional<Records> readCsv(std::string_view bytes, std::string& error);

// The records a converter writes, in order, and whether it gets through them
// all. When it does not, the file holds exactly these records.
struct CsvExpectation {
  Records records;
  bool completes = true;
};

// For a non-empty array given to parse_json_list_to_csv.
CsvExpectation expectListCsv(const json::Value& list);
// For an object given to parse_json_object_to_csv.
CsvExpectation expectObjectCsv(const json::Value& object);

// Fails the fuzz run unless `file` holds exactly the expected records, and
// the converter failed exactly when the expectation says it must.
void checkCsvFile(std::string_view file, const CsvExpectation& expected, bool converterFailed,
                  std::string_view input);

}  // namespace accbridge::fuzz
