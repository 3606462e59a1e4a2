/*
 * Checks only that the data is an object, so an empty one also reaches the shared table writer.
 */
#include "api/utils/parse_json_object_to_csv.h"

#include "api/utils/csv_table_file.h"

namespace accbridge {

void parse_json_object_to_csv(const json::Value& data, const std::filesystem::path& output_path) {
  if (!data.isObject()) throw JsonToCsvError("Data must be a dictionary");
  writeCsvTableFile(data, TableShape::Place::RootObject, output_path);
}

}  // namespace accbridge
