#include "api/utils/csv_table_writer.h"

#include "api/utils/json_text_form.h"
#include "platform/utf8.h"

namespace accbridge {

namespace {

platform::OutputFile openFile(const std::filesystem::path& path) {
  try {
    return platform::OutputFile(path);
  } catch (const platform::FileError& error) {
    throw CsvWriteError(error.what());
  }
}

bool needsQuotes(std::string_view field) {
  return field.find_first_of(";\"\r\n") != std::string_view::npos;
}

}  // namespace

CsvTableWriter::CsvTableWriter(const std::filesystem::path& path) : file_(openFile(path)) {}

std::string CsvTableWriter::formatRecord(const std::vector<std::string_view>& fields) {
  std::string record;
  // A lone empty field would read as an empty line, so it is written as "".
  if (fields.size() == 1 && fields.front().empty()) return "\"\"\r\n";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ';';
    const std::string_view field = fields[i];
    if (!needsQuotes(field)) {
      record += field;
      continue;
    }
    record += '"';
    for (char c : field) {
      if (c == '"') record += '"';
      record += c;
    }
    record += '"';
  }
  record += "\r\n";
  return record;
}

void CsvTableWriter::writeRecord(const std::vector<std::string_view>& fields) {
  for (std::string_view field : fields) {
    if (!platform::isValidUtf8(field)) throw CsvWriteError("a value is not valid UTF-8 text");
  }
  try {
    file_.write(formatRecord(fields));
  } catch (const platform::FileError& error) {
    throw CsvWriteError(error.what());
  }
}

void CsvTableWriter::writeHeader(std::vector<std::string> columns) {
  columns_ = std::move(columns);
  writeRecord(std::vector<std::string_view>(columns_.begin(), columns_.end()));
}

std::optional<std::size_t> CsvTableWriter::columnIndex(std::string_view label) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i] == label) return i;
  }
  return std::nullopt;
}

// Each column takes the cell of the first column with its label, so a label
// that repeats carries the same value in every one of its columns.
std::vector<std::string_view> CsvTableWriter::fieldsFor(
    const std::vector<const std::string*>& cells) const {
  std::vector<std::string_view> fields(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const std::string* cell = cells[*columnIndex(columns_[i])];
    if (cell != nullptr) fields[i] = *cell;
  }
  return fields;
}

void CsvTableWriter::writeRow(const TextRow& row) {
  std::vector<const std::string*> cells(columns_.size(), nullptr);
  for (const auto& [label, value] : row) {
    const auto index = columnIndex(label);
    if (!index) throw CsvWriteError("the row holds a label that is not a column: " + label);
    cells[*index] = value ? &*value : nullptr;
  }
  writeRecord(fieldsFor(cells));
}

void CsvTableWriter::writeRow(const json::Value& object) {
  if (!object.isObject()) throw CsvWriteError("a row is not a JSON object");
  const auto& members = object.children();
  std::vector<std::string> texts(members.size());
  std::vector<const std::string*> cells(columns_.size(), nullptr);
  for (std::size_t m = 0; m < members.size(); ++m) {
    const auto index = columnIndex(members[m].name());
    if (!index) {
      throw CsvWriteError("the row holds a label that is not a column: " +
                          std::string(members[m].name()));
    }
    texts[m] = csvCellText(members[m]);
    cells[*index] = &texts[m];
  }
  writeRecord(fieldsFor(cells));
}

void CsvTableWriter::close() {
  try {
    file_.close();
  } catch (const platform::FileError& error) {
    throw CsvWriteError(error.what());
  }
}

}  // namespace accbridge
