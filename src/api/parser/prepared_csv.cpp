#include "api/parser/prepared_csv.h"

#include <stdexcept>
#include <string_view>

#include "api/utils/csv_table_writer.h"
#include "platform/files/output_target.h"
#include "platform/files/staged_file.h"
#include "text/utf8.h"

namespace accbridge::parser {

// A record is written whole or not at all, so every field is checked first.
bool appendPreparedRecord(PreparedCsv& csv, const std::vector<std::string_view>& fields) {
  for (std::string_view field : fields) {
    if (!text::isValidUtf8(field)) {
      csv.failure = "a value is not valid UTF-8 text";
      return false;
    }
  }
  CsvTableWriter::appendRecord(csv.bytes, fields);
  return true;
}

PreparedCsv prepareCsv(const std::vector<std::string>& columns, const ExtractedRows& extracted) {
  PreparedCsv csv;
  std::vector<std::string_view> fields(columns.begin(), columns.end());
  if (!appendPreparedRecord(csv, fields)) return csv;

  // Each column reads the value slot of its label.
  std::vector<std::size_t> slots;
  slots.reserve(columns.size());
  for (const std::string& column : columns) {
    std::size_t slot = 0;
    while (slot < extracted.labels.size() && extracted.labels[slot] != column) ++slot;
    if (slot == extracted.labels.size()) {
      throw std::logic_error("the column '" + column + "' has no value in the rows");
    }
    slots.push_back(slot);
  }
  for (const RowValues& row : extracted.rows) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const auto& value = row[slots[i]];
      fields[i] = value ? *value : std::string_view();
    }
    if (!appendPreparedRecord(csv, fields)) return csv;
  }
  return csv;
}

void writePreparedCsv(const PreparedCsv& csv, const std::filesystem::path& path, Placing placing) {
  // Staged beside the file and renamed over it: a kill or a full disk leaves
  // the old table whole (or none), never a cut one.
  if (placing == Placing::replace) {
    platform::OutputTarget target(path);
    target.commit(nullptr, csv.bytes);
  } else {
    platform::writeFreshFile(path, csv.bytes);
  }
  // The records before the value that could not be written stay, as with a
  // writer that stops there, and the table still fails.
  if (csv.failure) throw CsvWriteError(*csv.failure);
}

}  // namespace accbridge::parser
