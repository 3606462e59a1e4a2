#pragma once

#include <filesystem>

#include "api/utils/json_to_csv_error.h"
#include "json/json.h"

namespace accbridge {

// Writes a non-empty array of objects as a semicolon CSV file: the columns are
// the first element's member names in document order, then one record per
// element. A later element may lack members of the first (empty fields) but
// may not hold others. Throws JsonToCsvError; after a write failure the file
// keeps the records written before it.
void parse_json_list_to_csv(const json::Value& data, const std::filesystem::path& output_path);

}  // namespace accbridge
