#pragma once

#include <filesystem>

#include "api/utils/json_to_csv_error.h"
#include "json/json.h"

namespace accbridge {

// Writes one object as a semicolon CSV file: its member names, then its values.
// Throws JsonToCsvError.
void parse_json_object_to_csv(const json::Value& data, const std::filesystem::path& output_path);

}  // namespace accbridge
