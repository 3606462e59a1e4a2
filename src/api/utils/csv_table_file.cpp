#include "api/utils/csv_table_file.h"

#include <string>

#include "api/utils/json_to_csv_error.h"
#include "json/json_events.h"
#include "platform/files/files.h"
#include "platform/files/output_target.h"

namespace accbridge {

void writeCsvTableFile(const json::Value& data, TableShape::Place place,
                       const std::filesystem::path& path) {
  const auto failed = [](const std::string& why) {
    return JsonToCsvError("Failed to write CSV: " + why);
  };
  try {
    // The file is prepared first, so that a path that cannot be written is
    // known before any conversion; the records are put in place whole, those
    // of the rows converted before a failure included.
    platform::OutputTarget target(path);
    std::string records;
    CsvTableStream table({place, {}},
                         [&records](std::string_view record) { records.append(record); });
    json::emitEvents(data, table);
    if (!table.converted()) {
      table.keepCompletedRows();
      target.commit(nullptr, records);
      throw failed(table.failure().value_or("the table did not end"));
    }
    target.commit(nullptr, records);
  } catch (const platform::FileError& error) {
    throw failed(error.what());
  }
}

}  // namespace accbridge
