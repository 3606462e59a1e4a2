#include "api/utils/parse_json_object_to_csv.h"

#include <string>

#include "api/utils/csv_table_writer.h"

namespace accbridge {

void parse_json_object_to_csv(const json::Value& data, const std::filesystem::path& output_path) {
  if (!data.isObject()) throw JsonToCsvError("Data must be a dictionary");
  try {
    CsvTableWriter writer(output_path);
    writer.writeHeader(data);
    writer.writeRow(data);
    writer.close();
  } catch (const std::exception& error) {
    throw JsonToCsvError(std::string("Failed to write CSV: ") + error.what());
  }
}

}  // namespace accbridge
