#pragma once

// Writes a table in the semicolon CSV format the accounting application reads:
// UTF-8, ";" between fields, CR LF after every record, a field quoted only when
// it holds ";", a double quote, CR or LF. Records are written whole or not at
// all, and records already written stay when a later one fails.

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/json.h"
#include "platform/files.h"

namespace accbridge {

// A row built by the caller: label -> text, or no value (an empty cell).
using TextRow = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Every failure of the writer; the message describes the cause.
class CsvWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CsvTableWriter {
 public:
  // Creates the file, or empties it when it exists.
  explicit CsvTableWriter(const std::filesystem::path& path);
  // Hands the records to `output` instead of a file, whole records in pieces
  // of some size, and the rest on flush(); a failure to take them is the
  // output's own affair.
  explicit CsvTableWriter(std::function<void(std::string_view)> output);

  // Keeps the column list (a label may repeat) and writes the header record.
  void writeHeader(std::vector<std::string> columns);
  // The header of a JSON object's member names in document order; a name that
  // occurs twice is one column, at its first place, as a map would have it.
  void writeHeader(const json::Value& object);
  // One data record; a label the columns lack fails before anything is written.
  void writeRow(const TextRow& row);
  // One data record from a JSON object, each cell in the CSV cell form. A
  // member name that occurs twice counts with its last value, as a map would.
  void writeRow(const json::Value& object);
  // One data record from the cell of each column, for a caller that found
  // the columns itself; `cells` may be longer than the column list.
  void writeColumns(const std::vector<std::string_view>& cells);
  // The column list written by writeHeader.
  const std::vector<std::string>& columns() const { return columns_; }
  // The first column with the label. Rows usually hold their members in
  // column order, so the search starts at `hint`, where the label is expected.
  std::optional<std::size_t> columnIndex(std::string_view label, std::size_t hint) const;
  // Hands the records kept back to the output function (see below).
  void flush();
  // Flushes and closes; the destructor closes too, ignoring errors.
  void close();

  // The text of one record, CR LF included, for the given fields.
  static std::string formatRecord(const std::vector<std::string_view>& fields);
  // The same text appended to `record`.
  static void appendRecord(std::string& record, const std::vector<std::string_view>& fields);

 private:
  void writeRecord(const std::vector<std::string_view>& fields);

  std::optional<platform::OutputFile> file_;
  std::function<void(std::string_view)> output_;
  std::vector<std::string> columns_;
  // For each column, the first column with the same label: a label that
  // repeats carries the same value in every one of its columns.
  std::vector<std::size_t> firstColumn_;
  // Label -> its first column; the keys point into `columns_`, which does not
  // change after the header. Keeps wide rows linear in their width.
  std::unordered_map<std::string_view, std::size_t> columnOfLabel_;
  // Scratch space reused by every row, so that a long table costs no
  // allocations per row: each column's cell text, texts made for the cells,
  // the fields in column order and the records' bytes (with an output
  // function, the records not yet handed on).
  std::vector<std::string_view> cells_;
  std::vector<std::string> texts_;
  std::vector<std::string_view> fields_;
  std::string record_;
};

}  // namespace accbridge
