#include "api/utils/csv_table_file.h"

#include <string>

#include "api/utils/json_to_csv_error.h"
#include "json/json_events.h"
#include "platform/files/files.h"

namespace accbridge {

void writeCsvTableFile(const json::Value& data, TableShape::Place place,
                       const std::filesystem::path& path) {
  const auto failed = [](const std::string& why) {
    return JsonToCsvError("Failed to write CSV: " + why);
  };
  try {
    // Leaving by an exception destroys the file, which closes it: the
    // records written before the failure stay.
    platform::OutputFile file(path);
    CsvTableStream table({place, {}}, [&file](std::string_view records) { file.write(records); });
    json::emitEvents(data, table);
    if (!table.converted()) {
      table.keepCompletedRows();
      throw failed(table.failure().value_or("the table did not end"));
    }
    file.close();
  } catch (const platform::FileError& error) {
    throw failed(error.what());
  }
}

}  // namespace accbridge
