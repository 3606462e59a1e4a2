#include "api/utils/csv_table_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace accbridge {

namespace {

// Records handed to an output function are gathered up to this size, so
// that a long table is not taken one short record at a time.
constexpr std::size_t kOutputPiece = std::size_t{64} << 10;

// The bytes of `word` that make a field quoted (";", a double quote, CR or
// LF) as a mask that is 0 when there are none. A byte equal to one of them
// is a zero byte after the XOR, and (v - 1) & ~v & 0x80.. is not 0 exactly
// when v holds a zero byte.
std::uint64_t quotedBytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto zeroIn = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  return zeroIn(word ^ (kOnes * ';')) | zeroIn(word ^ (kOnes * '"')) |
         zeroIn(word ^ (kOnes * '\r')) | zeroIn(word ^ (kOnes * '\n'));
}

template <typename Word>
Word load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

template <typename Word>
void store(char* at, Word word) {
  std::memcpy(at, &word, sizeof word);
}

// Copies a field longer than 16 bytes to `out`, word by word, and tells
// whether it holds a byte that makes it quoted.
bool copyLongFindingQuotedBytes(char* out, const char* in, std::size_t n) {
  std::uint64_t found = 0;
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    const auto word = load<std::uint64_t>(in + i);
    store(out + i, word);
    found |= quotedBytes(word);
  }
  const auto last = load<std::uint64_t>(in + n - 8);  // may overlap the word before
  store(out + n - 8, last);
  return (found | quotedBytes(last)) != 0;
}

// Copies the field to `out` and tells whether it holds a byte that makes it
// quoted. Fields are mostly a few bytes long, so they are moved in words
// whose last one may overlap the one before, with no call and no byte loop.
inline bool copyFindingQuotedBytes(char* out, std::string_view field) {
  const char* in = field.data();
  const std::size_t n = field.size();
  if (n > 16) return copyLongFindingQuotedBytes(out, in, n);
  if (n >= 8) {
    const auto first = load<std::uint64_t>(in);
    const auto last = load<std::uint64_t>(in + n - 8);
    store(out, first);
    store(out + n - 8, last);
    return (quotedBytes(first) | quotedBytes(last)) != 0;
  }
  if (n >= 4) {
    const auto first = load<std::uint32_t>(in);
    const auto last = load<std::uint32_t>(in + n - 4);
    store(out, first);
    store(out + n - 4, last);
    return quotedBytes(first | std::uint64_t{last} << 32) != 0;
  }
  bool found = false;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = in[i];
    found = found || in[i] == ';' || in[i] == '"' || in[i] == '\r' || in[i] == '\n';
  }
  return found;
}

// Room for a field in a record. A short one gets room for its longest form
// (quoted, every byte a quote); a long one is measured, so that a large
// value does not ask for twice its size.
std::size_t fieldRoom(std::string_view field) {
  if (field.size() <= 256) return 2 * field.size() + 2;
  return field.size() + 2 + static_cast<std::size_t>(std::count(field.begin(), field.end(), '"'));
}

// The field quoted, its quotes doubled, at `out`; gives the end.
char* writeQuoted(char* out, std::string_view field) {
  *out++ = '"';
  for (const char c : field) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

// Writes one field as it stands in a record, quoted only when it must be,
// into at least fieldRoom(field) bytes at `out`; gives the end.
inline char* writeField(char* out, std::string_view field) {
  if (!copyFindingQuotedBytes(out, field)) return out + field.size();
  return writeQuoted(out, field);
}

void appendField(text::ByteBuffer& buffer, std::string_view field) {
  char* const start = buffer.room(fieldRoom(field));
  buffer.advance(static_cast<std::size_t>(writeField(start, field) - start));
}

void appendFields(text::ByteBuffer& record, const std::vector<std::string_view>& fields) {
  // A lone empty field would read as an empty line, so it is written as "".
  if (fields.size() == 1 && fields.front().empty()) {
    record.append("\"\"\r\n");
    return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record.append(';');
    appendField(record, fields[i]);
  }
  record.append("\r\n");
}

}  // namespace

CsvTableWriter::CsvTableWriter(std::function<void(std::string_view)> output)
    : output_(std::move(output)) {
  // A piece and the record that fills it, without growing by doubling
  // through fresh pages.
  record_.reserve(kOutputPiece + kOutputPiece / 4);
}

std::string CsvTableWriter::formatRecord(const std::vector<std::string_view>& fields) {
  std::string record;
  appendRecord(record, fields);
  return record;
}

void CsvTableWriter::appendRecord(std::string& record,
                                  const std::vector<std::string_view>& fields) {
  text::ByteBuffer buffer;
  appendFields(buffer, fields);
  record += buffer.view();
}

void CsvTableWriter::appendRecord(text::ByteBuffer& record,
                                  const std::vector<std::string_view>& fields) {
  appendFields(record, fields);
}

void CsvTableWriter::appendField(text::ByteBuffer& record, std::string_view field) {
  accbridge::appendField(record, field);
}

void CsvTableWriter::writeRecord(const std::vector<std::string_view>& fields) {
  rowStart_ = record_.size();
  appendFields(record_, fields);
  recordEnds();
}

void CsvTableWriter::recordEnds() {
  // Separators and quotes are ASCII and cannot join the bytes of two fields
  // into one character, so the record is valid exactly when every field is.
  if (!text::isValidUtf8(record_.view(rowStart_, record_.size() - rowStart_))) {
    abandonRow("a value is not valid UTF-8 text");
  }
  rowOpen_ = false;
  if (record_.size() >= kOutputPiece) flush();
}

void CsvTableWriter::writeHeader(std::vector<std::string> columns) {
  columns_ = std::move(columns);
  columnOfLabel_.clear();
  columnOfLabel_.reserve(columns_.size());
  firstColumn_.resize(columns_.size());
  labelsAreUnique_ = true;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    firstColumn_[i] = columnOfLabel_.try_emplace(columns_[i], i).first->second;
    labelsAreUnique_ = labelsAreUnique_ && firstColumn_[i] == i;
  }
  rowCells_.assign(columns_.size(), Cell{});
  writeRecord(std::vector<std::string_view>(columns_.begin(), columns_.end()));
}

std::size_t CsvTableWriter::columnByName(std::string_view label) const {
  const auto found = columnOfLabel_.find(label);
  return found == columnOfLabel_.end() ? kNoColumn : found->second;
}

void CsvTableWriter::startRow() {
  rowStart_ = record_.size();
  rowOpen_ = true;
  nextColumn_ = 0;
  inOrder_ = true;
}

void CsvTableWriter::cell(std::size_t column, std::string_view text) {
  if (inOrder_ && column == nextColumn_) {
    char* const start = record_.room(fieldRoom(text) + 1);
    char* out = start;
    if (column > 0) *out++ = ';';
    char* const field = out;
    out = writeField(out, text);
    rowCells_[column] = {record_.size() + static_cast<std::size_t>(field - start) - rowStart_,
                         static_cast<std::size_t>(out - field), true};
    record_.advance(static_cast<std::size_t>(out - start));
    ++nextColumn_;
    return;
  }
  if (inOrder_) leaveOrder();
  const std::size_t start = cellText_.size();
  appendField(cellText_, text);
  rowCells_[column] = {start, cellText_.size() - start, true};
}

// The cells written so far move aside, each where it was from the row's
// start on, so that the record can be put together in column order.
void CsvTableWriter::leaveOrder() {
  inOrder_ = false;
  cellText_.clear();
  cellText_.append(record_.view(rowStart_, record_.size() - rowStart_));
  record_.truncate(rowStart_);
  for (std::size_t column = nextColumn_; column < rowCells_.size(); ++column) {
    rowCells_[column].given = false;
  }
}

void CsvTableWriter::endRow() {
  if (inOrder_ && labelsAreUnique_) {
    // The columns after the last cell given are empty.
    for (std::size_t column = std::max<std::size_t>(nextColumn_, 1); column < columns_.size();
         ++column) {
      record_.append(';');
    }
  } else {
    if (inOrder_) leaveOrder();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) record_.append(';');
      const Cell& cell = rowCells_[firstColumn_[i]];
      if (cell.given) record_.append(cellText_.view(cell.start, cell.size));
    }
  }
  // A lone empty field would read as an empty line, so it is written as "".
  if (columns_.size() == 1 && record_.size() == rowStart_) record_.append("\"\"");
  record_.append("\r\n");
  recordEnds();
}

void CsvTableWriter::dropRow() {
  if (!rowOpen_) return;
  record_.truncate(rowStart_);
  rowOpen_ = false;
}

void CsvTableWriter::flush() {
  if (rowOpen_ || record_.empty()) return;
  output_(record_.view());
  record_.clear();
}

void CsvTableWriter::abandonRow(const std::string& why) {
  record_.truncate(rowStart_);
  rowOpen_ = false;
  throw CsvWriteError(why);
}

}  // namespace accbridge
