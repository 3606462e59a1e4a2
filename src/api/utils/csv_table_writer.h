#pragma once

// Writes a table in the semicolon CSV format the accounting application reads:
// UTF-8, ";" between fields, CR LF after every record, a field quoted only when
// it holds ";", a double quote, CR or LF. Records are handed on whole or not at
// all, and records already handed on stay when a later one fails.

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/byte_buffer.h"

namespace accbridge {

// Every failure of the writer; the message describes the cause.
class CsvWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CsvTableWriter {
 public:
  // Hands the records to `output`, whole records in pieces of some size, and
  // the rest on flush(); a failure to take them is the output's own affair.
  explicit CsvTableWriter(std::function<void(std::string_view)> output);

  // Keeps the column list (a label may repeat) and writes the header record.
  void writeHeader(std::vector<std::string> columns);
  // One data record built cell by cell, for a caller that reads a row's
  // cells one at a time: startRow(), cell() for each, then endRow(). A column
  // given twice keeps its last cell; a column not given is empty. Cells that
  // come in column order go straight into the record, so an ordinary row is
  // copied once. endRow() writes nothing and throws when a cell is not valid
  // UTF-8; a row never ended is not written, and dropRow() forgets it.
  void startRow();
  void cell(std::size_t column, std::string_view text);
  void endRow();
  void dropRow();
  // The column list written by writeHeader.
  const std::vector<std::string>& columns() const { return columns_; }
  // The first column with the label, or kNoColumn. Rows usually hold their
  // members in column order, so the search starts at `hint`, where the label
  // is expected. (A plain index, not an optional: this runs for every cell.)
  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
  std::size_t columnIndex(std::string_view label, std::size_t hint) const {
    if (hint < columns_.size() && sameLabel(columns_[hint], label)) return firstColumn_[hint];
    return columnByName(label);
  }
  // Hands the records kept back to the output function; does nothing while a
  // row is open.
  void flush();

  // The text of one record, CR LF included, for the given fields.
  static std::string formatRecord(const std::vector<std::string_view>& fields);
  // The same text appended to `record`.
  static void appendRecord(std::string& record, const std::vector<std::string_view>& fields);
  static void appendRecord(text::ByteBuffer& record, const std::vector<std::string_view>& fields);
  // One field as it stands in a record, quoted when it must be: for a
  // record whose other fields are known to need no quotes.
  static void appendField(text::ByteBuffer& record, std::string_view field);

 private:
  void writeRecord(const std::vector<std::string_view>& fields);
  // Labels are mostly 8 to 16 bytes long: two word compares, no call.
  static bool sameLabel(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8 || n > 16) return a == b;
    const auto word = [](std::string_view text, std::size_t at) {
      std::uint64_t value = 0;
      std::memcpy(&value, text.data() + at, sizeof value);
      return value;
    };
    return word(a, 0) == word(b, 0) && word(a, n - 8) == word(b, n - 8);
  }
  std::size_t columnByName(std::string_view label) const;
  // Validates the record that begins at rowStart_ and hands it on.
  void recordEnds();
  // The cells from the row's start on move aside (see cell()).
  void leaveOrder();
  // Drops the open row and throws CsvWriteError.
  [[noreturn]] void abandonRow(const std::string& why);

  std::function<void(std::string_view)> output_;
  std::vector<std::string> columns_;
  // For each column, the first column with the same label: a label that
  // repeats carries the same value in every one of its columns.
  std::vector<std::size_t> firstColumn_;
  // Label -> its first column; the keys point into `columns_`, which does not
  // change after the header. Keeps wide rows linear in their width.
  std::unordered_map<std::string_view, std::size_t> columnOfLabel_;
  // The bytes of the records not yet handed on, and where the open row
  // begins in them. Reused by every row, so that a long table costs no
  // allocation a row.
  text::ByteBuffer record_;
  std::size_t rowStart_ = 0;
  bool rowOpen_ = false;
  // While a row's cells come in column order, up to nextColumn_, they are
  // written into record_; after the first that does not, they are gathered
  // in cellText_ and the record is put together at its end. For each
  // column: where its cell lies (from rowStart_ on, or in cellText_).
  struct Cell {
    std::size_t start = 0;
    std::size_t size = 0;
    bool given = false;
  };
  std::vector<Cell> rowCells_;
  text::ByteBuffer cellText_;
  std::size_t nextColumn_ = 0;
  bool inOrder_ = true;
  bool labelsAreUnique_ = true;
};

}  // namespace accbridge
