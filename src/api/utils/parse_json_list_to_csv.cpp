/*
 * Checks that the data is a non-empty array before the shared table writer is given the output
 * path.
 */
#include "api/utils/parse_json_list_to_csv.h"

#include "api/utils/csv_table_file.h"

namespace accbridge {

void parse_json_list_to_csv(const json::Value& data, const std::filesystem::path& output_path) {
  if (!data.isArray() || data.empty()) throw JsonToCsvError("Data must be a non-empty list");
  writeCsvTableFile(data, TableShape::Place::RootList, output_path);
}

}  // namespace accbridge
