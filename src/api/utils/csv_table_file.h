#pragma once

#include <filesystem>

#include "api/utils/csv_table_stream.h"
#include "json/json.h"

namespace accbridge {

// Replays a parsed value into the table conversion, into a CSV file created
// (or emptied) first. Throws JsonToCsvError "Failed to write CSV: ..."; the
// file then keeps the records of the rows converted before the failure.
void writeCsvTableFile(const json::Value& data, TableShape::Place place,
                       const std::filesystem::path& path);

}  // namespace accbridge
