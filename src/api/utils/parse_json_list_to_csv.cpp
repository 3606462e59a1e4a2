#include "api/utils/parse_json_list_to_csv.h"

#include <string>

#include "api/utils/csv_table_writer.h"

namespace accbridge {

void parse_json_list_to_csv(const json::Value& data, const std::filesystem::path& output_path) {
  if (!data.isArray() || data.empty()) throw JsonToCsvError("Data must be a non-empty list");
  try {
    // Leaving this block by an exception destroys the writer, which closes the
    // file: the records written before the failure stay.
    CsvTableWriter writer(output_path);
    const json::Value& first = data.children().front();
    if (!first.isObject()) throw CsvWriteError("the first element is not a JSON object");
    writer.writeHeader(first);
    for (const json::Value& element : data.children()) writer.writeRow(element);
    writer.close();
  } catch (const std::exception& error) {
    throw JsonToCsvError(std::string("Failed to write CSV: ") + error.what());
  }
}

}  // namespace accbridge
