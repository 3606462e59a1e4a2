#include "api/utils/csv_table_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace accbridge {
namespace {

// A writer whose records are gathered in `out`.
struct Gathered {
  std::string out;
  CsvTableWriter writer{[this](std::string_view bytes) { out += bytes; }};

  // One row given label by label, in the given order; nothing for no value.
  void row(const std::vector<std::pair<std::string_view, std::optional<std::string_view>>>& cells) {
    writer.startRow();
    for (std::size_t m = 0; m < cells.size(); ++m) {
      const auto& [label, text] = cells[m];
      if (text) writer.cell(writer.columnIndex(label, m), *text);
    }
    writer.endRow();
  }
  const std::string& flushed() {
    writer.flush();
    return out;
  }
};

TEST(CsvRecord, QuotesOnlyWhatMustBeQuoted) {
  struct Case {
    std::vector<std::string_view> fields;
    std::string record;
  };
  const Case cases[] = {
      {{"a", "b"}, "a;b\r\n"},
      {{" spaced ", ""}, " spaced ;\r\n"},
      {{"x;y"}, "\"x;y\"\r\n"},
      {{"\""}, "\"\"\"\"\r\n"},
      {{"line\nbreak", "cr\r"}, "\"line\nbreak\";\"cr\r\"\r\n"},
      {{""}, "\"\"\r\n"},
      {{}, "\r\n"},
      {{"", ""}, ";\r\n"},
      {{"", "", ""}, ";;\r\n"},
      {{"Količina", "Šifra"}, "Količina;Šifra\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvTableWriter::formatRecord(c.fields), c.record);
}

TEST(CsvTableWriter, RepeatedLabelCarriesTheRowValueInEachColumn) {
  Gathered csv;
  csv.writer.writeHeader({"A", "Iznos", "B", "Iznos"});
  csv.row({{"A", "1"}, {"Iznos", "9.50"}, {"B", std::nullopt}});
  // Labels out of column order are found by name all the same.
  csv.row({{"Iznos", "3"}, {"B", "b"}, {"A", "2"}});
  EXPECT_EQ(csv.flushed(), "A;Iznos;B;Iznos\r\n1;9.50;;9.50\r\n2;3;b;3\r\n");
}

TEST(CsvTableWriter, HeaderAloneWhenThereAreNoRows) {
  Gathered csv;
  csv.writer.writeHeader({"x", "y"});
  EXPECT_EQ(csv.flushed(), "x;y\r\n");
}

// A row that is dropped, or still open, is never handed on; the records
// before it are, whole.
TEST(CsvTableWriter, OpenOrDroppedRowIsNotHandedOn) {
  Gathered csv;
  csv.writer.writeHeader({"a", "b"});
  csv.row({{"a", "kept"}});
  for (const bool inOrder : {true, false}) {
    csv.writer.startRow();
    csv.writer.cell(inOrder ? 0 : 1, "x");
    EXPECT_EQ(csv.flushed(), "") << "flushed in the middle of a row";
    csv.writer.dropRow();
  }
  EXPECT_EQ(csv.flushed(), "a;b\r\nkept;\r\n");
  csv.row({{"b", "after"}});
  EXPECT_EQ(csv.flushed(), "a;b\r\nkept;\r\n;after\r\n");
}

// Rows given cell by cell, in the orders a JSON object may hold its members;
// each case is one row under the header "a;b;c".
TEST(CsvRowBuilder, CellsInAnyOrderMakeTheSameRecord) {
  struct Case {
    std::vector<std::pair<std::size_t, std::string_view>> cells;
    std::string record;
  };
  const Case cases[] = {
      {{{0, "1"}, {1, "2"}, {2, "3"}}, "1;2;3\r\n"},
      {{{2, "3"}, {0, "1"}, {1, "2"}}, "1;2;3\r\n"},
      {{{0, "x;y"}, {2, "q\"q"}, {1, "line\nbreak"}}, "\"x;y\";\"line\nbreak\";\"q\"\"q\"\r\n"},
      {{{0, "1"}, {1, "2"}}, "1;2;\r\n"},
      {{{1, "2"}}, ";2;\r\n"},
      {{}, ";;\r\n"},
      {{{0, "1"}, {1, "2"}, {2, "3"}, {0, "last"}}, "last;2;3\r\n"},
      {{{0, "first"}, {0, "last"}, {1, "b"}}, "last;b;\r\n"},
      {{{0, ""}, {1, ""}, {2, ""}}, ";;\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    CsvTableWriter writer([&out](std::string_view bytes) { out += bytes; });
    writer.writeHeader({"a", "b", "c"});
    writer.startRow();
    for (const auto& [column, text] : c.cells) writer.cell(column, text);
    writer.endRow();
    writer.flush();
    EXPECT_EQ(out, "a;b;c\r\n" + c.record);
  }
}

// Long fields are measured before they are written, short ones are not:
// both sides of that line, plain and full of quotes, in and out of order.
TEST(CsvRowBuilder, LongFieldsAreQuotedWhole) {
  for (const std::size_t size : {255, 256, 257, 4000}) {
    for (const char fill : {'x', '"', ';'}) {
      const std::string field(size, fill);
      std::string quoted;
      for (const char c : field) quoted += c == '"' ? "\"\"" : std::string(1, c);
      const std::string expected = fill == 'x' ? field : "\"" + quoted + "\"";
      for (const bool inOrder : {true, false}) {
        std::string out;
        CsvTableWriter writer([&out](std::string_view bytes) { out += bytes; });
        writer.writeHeader({"a", "b"});
        writer.startRow();
        writer.cell(inOrder ? 0 : 1, inOrder ? field : "q");
        writer.cell(inOrder ? 1 : 0, inOrder ? "q" : field);
        writer.endRow();
        writer.flush();
        EXPECT_EQ(out, "a;b\r\n" + expected + ";q\r\n") << size << fill << inOrder;
      }
    }
  }
}

TEST(CsvRowBuilder, LoneEmptyCellAndRepeatedLabels) {
  std::string out;
  CsvTableWriter writer([&out](std::string_view bytes) { out += bytes; });
  writer.writeHeader({"only"});
  writer.startRow();
  writer.cell(0, "");
  writer.endRow();
  writer.startRow();
  writer.endRow();
  writer.writeHeader({"A", "Iznos", "A"});
  writer.startRow();
  writer.cell(0, "1");
  writer.cell(1, "9.50");
  writer.endRow();
  writer.flush();
  EXPECT_EQ(out, "only\r\n\"\"\r\n\"\"\r\nA;Iznos;A\r\n1;9.50;1\r\n");
}

TEST(CsvRowBuilder, RefusedRowLeavesNoTraceInTheOutput) {
  Gathered csv;
  csv.writer.writeHeader({"a", "b"});
  csv.row({{"a", "kept"}});
  for (const bool inOrder : {true, false}) {
    csv.writer.startRow();
    csv.writer.cell(inOrder ? 0 : 1, "x");
    csv.writer.cell(inOrder ? 1 : 0, "bad\xC4");
    EXPECT_THROW(csv.writer.endRow(), CsvWriteError);
  }
  csv.row({{"b", "after"}});
  EXPECT_EQ(csv.flushed(), "a;b\r\nkept;\r\n;after\r\n");
}

}  // namespace
}  // namespace accbridge
