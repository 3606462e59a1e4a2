#include "api/utils/csv_table_writer.h"

#include <unordered_set>

#include "api/utils/json_text_form.h"
#include "text/utf8.h"

namespace accbridge {

namespace {

platform::OutputFile openFile(const std::filesystem::path& path) {
  try {
    return platform::OutputFile(path);
  } catch (const platform::FileError& error) {
    throw CsvWriteError(error.what());
  }
}

// Records handed to an output function are gathered up to this size, so
// that a long table is not taken one short record at a time.
constexpr std::size_t kOutputPiece = std::size_t{64} << 10;

// The bytes that make a field quoted, as a table: one load a byte.
struct QuotedBytes {
  bool byte[256] = {};
  constexpr QuotedBytes() {
    for (const unsigned char c : {';', '"', '\r', '\n'}) byte[c] = true;
  }
};
constexpr QuotedBytes kQuoted;

void appendFields(std::string& record, const std::vector<std::string_view>& fields) {
  // A lone empty field would read as an empty line, so it is written as "".
  if (fields.size() == 1 && fields.front().empty()) {
    record += "\"\"\r\n";
    return;
  }
  // The record is written in place into room for its longest form (every
  // field quoted, every byte a doubled quote), then cut to what it took:
  // appending piece by piece would cost a call for each.
  std::size_t room = 2 + fields.size() * 3;
  for (const std::string_view field : fields) room += 2 * field.size();
  const std::size_t start = record.size();
  record.resize(start + room);
  char* const begin = &record[start];
  char* out = begin;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) *out++ = ';';
    const std::string_view field = fields[i];
    char* const fieldStart = out;
    bool quoted = false;
    for (const char c : field) {
      *out++ = c;
      quoted |= kQuoted.byte[static_cast<unsigned char>(c)];
    }
    if (!quoted) continue;
    out = fieldStart;
    *out++ = '"';
    for (const char c : field) {
      if (c == '"') *out++ = '"';
      *out++ = c;
    }
    *out++ = '"';
  }
  *out++ = '\r';
  *out++ = '\n';
  record.resize(start + static_cast<std::size_t>(out - begin));
}

// The cell of a JSON value. Strings and most integers are their own text and
// are not copied; other values get their text made in `storage`.
std::string_view cellText(const json::Value& value, std::string& storage) {
  switch (value.kind()) {
    case json::Kind::Null:
      return {};
    case json::Kind::String:
      return value.text();
    case json::Kind::Number:
      if (value.isInteger() && value.text() != "-0") return value.text();
      break;
    default:
      break;
  }
  storage = csvCellText(value);
  return storage;
}

}  // namespace

CsvTableWriter::CsvTableWriter(const std::filesystem::path& path) : file_(openFile(path)) {}

CsvTableWriter::CsvTableWriter(std::function<void(std::string_view)> output)
    : output_(std::move(output)) {}

std::string CsvTableWriter::formatRecord(const std::vector<std::string_view>& fields) {
  std::string record;
  appendFields(record, fields);
  return record;
}

void CsvTableWriter::appendRecord(std::string& record,
                                  const std::vector<std::string_view>& fields) {
  appendFields(record, fields);
}

void CsvTableWriter::writeRecord(const std::vector<std::string_view>& fields) {
  if (file_) record_.clear();
  const std::size_t start = record_.size();
  appendFields(record_, fields);
  // Separators and quotes are ASCII and cannot join the bytes of two fields
  // into one character, so the record is valid exactly when every field is.
  if (!text::isValidUtf8(std::string_view(record_).substr(start))) {
    record_.resize(start);
    throw CsvWriteError("a value is not valid UTF-8 text");
  }
  if (!file_) {
    if (record_.size() >= kOutputPiece) flush();
    return;
  }
  try {
    file_->write(record_);
  } catch (const platform::FileError& error) {
    throw CsvWriteError(error.what());
  }
}

void CsvTableWriter::writeHeader(std::vector<std::string> columns) {
  columns_ = std::move(columns);
  columnOfLabel_.clear();
  columnOfLabel_.reserve(columns_.size());
  firstColumn_.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    firstColumn_[i] = columnOfLabel_.try_emplace(columns_[i], i).first->second;
  }
  writeRecord(std::vector<std::string_view>(columns_.begin(), columns_.end()));
}

void CsvTableWriter::writeHeader(const json::Value& object) {
  if (!object.isObject()) throw CsvWriteError("the header source is not a JSON object");
  std::vector<std::string> columns;
  columns.reserve(object.size());
  std::unordered_set<std::string_view> seen;
  seen.reserve(object.size());
  for (const json::Value& member : object.children()) {
    if (seen.insert(member.name()).second) columns.emplace_back(member.name());
  }
  writeHeader(std::move(columns));
}

std::optional<std::size_t> CsvTableWriter::columnIndex(std::string_view label,
                                                       std::size_t hint) const {
  if (hint < columns_.size() && columns_[hint] == label) return firstColumn_[hint];
  const auto found = columnOfLabel_.find(label);
  if (found == columnOfLabel_.end()) return std::nullopt;
  return found->second;
}

void CsvTableWriter::writeColumns(const std::vector<std::string_view>& cells) {
  fields_.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) fields_[i] = cells[firstColumn_[i]];
  writeRecord(fields_);
}

void CsvTableWriter::flush() {
  if (file_ || record_.empty()) return;
  output_(record_);
  record_.clear();
}

void CsvTableWriter::writeRow(const TextRow& row) {
  cells_.assign(columns_.size(), std::string_view());
  for (std::size_t m = 0; m < row.size(); ++m) {
    const auto& [label, value] = row[m];
    const auto index = columnIndex(label, m);
    if (!index) throw CsvWriteError("the row holds a label that is not a column: " + label);
    cells_[*index] = value ? std::string_view(*value) : std::string_view();
  }
  writeColumns(cells_);
}

void CsvTableWriter::writeRow(const json::Value& object) {
  if (!object.isObject()) throw CsvWriteError("a row is not a JSON object");
  const json::ValueRange members = object.children();
  cells_.assign(columns_.size(), std::string_view());
  // Sized before any cell points into it, so that it does not move under them.
  if (texts_.size() < members.size()) texts_.resize(members.size());
  for (std::size_t m = 0; m < members.size(); ++m) {
    const auto index = columnIndex(members[m].name(), m);
    if (!index) {
      throw CsvWriteError("the row holds a label that is not a column: " +
                          std::string(members[m].name()));
    }
    cells_[*index] = cellText(members[m], texts_[m]);
  }
  writeColumns(cells_);
}

void CsvTableWriter::close() {
  flush();
  if (!file_) return;
  try {
    file_->close();
  } catch (const platform::FileError& error) {
    throw CsvWriteError(error.what());
  }
}

}  // namespace accbridge
