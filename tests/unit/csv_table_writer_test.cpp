#include "api/utils/csv_table_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace accbridge {
namespace {

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CsvTableWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("accbridge-csv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path file() const { return dir_ / "out.csv"; }
  std::filesystem::path dir_;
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

TEST_F(CsvTableWriterTest, RepeatedLabelCarriesTheRowValueInEachColumn) {
  CsvTableWriter writer(file());
  writer.writeHeader({"A", "Iznos", "B", "Iznos"});
  writer.writeRow(TextRow{{"A", "1"}, {"Iznos", "9.50"}, {"B", std::nullopt}});
  // Labels out of column order are found by name all the same.
  writer.writeRow(TextRow{{"Iznos", "3"}, {"B", "b"}, {"A", "2"}});
  writer.close();
  EXPECT_EQ(readAll(file()), "A;Iznos;B;Iznos\r\n1;9.50;;9.50\r\n2;3;b;3\r\n");
}

TEST_F(CsvTableWriterTest, FailingRowWritesNothingAndEarlierRecordsStay) {
  {
    CsvTableWriter writer(file());
    writer.writeHeader({"a"});
    writer.writeRow(TextRow{{"a", "first"}});
    EXPECT_THROW(writer.writeRow(TextRow{{"a", "x"}, {"z", "y"}}), CsvWriteError);
    EXPECT_THROW(writer.writeRow(TextRow{{"a", std::string("bad\xC4")}}), CsvWriteError);
  }  // destroyed without close(): the records must still be there
  EXPECT_EQ(readAll(file()), "a\r\nfirst\r\n");
}

TEST_F(CsvTableWriterTest, HeaderAloneWhenThereAreNoRows) {
  CsvTableWriter writer(file());
  writer.writeHeader({"x", "y"});
  writer.close();
  EXPECT_EQ(readAll(file()), "x;y\r\n");
}

TEST_F(CsvTableWriterTest, JsonRowUsesCellFormAndLastDuplicate) {
  const std::string text = R"({"a": null, "b": true, "c": 1.0, "d": 1e-05, "e": 1e16, "f": 7,
                               "g": {"x": [1, null, true, "q"]}, "f": 8})";
  const json::Document document = json::Document::parse(text);
  CsvTableWriter writer(file());
  writer.writeHeader({"a", "b", "c", "d", "e", "f", "g"});
  writer.writeRow(document.root());
  writer.close();
  EXPECT_EQ(readAll(file()),
            "a;b;c;d;e;f;g\r\n;True;1.0;1e-05;1e+16;8;{'x': [1, None, True, 'q']}\r\n");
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
  std::string out;
  CsvTableWriter writer([&out](std::string_view bytes) { out += bytes; });
  writer.writeHeader({"a", "b"});
  writer.writeRow(TextRow{{"a", "kept"}});
  for (const bool inOrder : {true, false}) {
    writer.startRow();
    writer.cell(inOrder ? 0 : 1, "x");
    writer.cell(inOrder ? 1 : 0, "bad\xC4");
    EXPECT_THROW(writer.endRow(), CsvWriteError);
  }
  EXPECT_THROW(writer.writeRow(TextRow{{"a", "x"}, {"z", "y"}}), CsvWriteError);
  writer.writeRow(TextRow{{"b", "after"}});
  writer.flush();
  EXPECT_EQ(out, "a;b\r\nkept;\r\n;after\r\n");
}

TEST_F(CsvTableWriterTest, UnwritablePathFailsOnConstruction) {
  EXPECT_THROW(CsvTableWriter(dir_ / "missing" / "out.csv"), CsvWriteError);
  EXPECT_THROW(CsvTableWriter{dir_}, CsvWriteError);
}

}  // namespace
}  // namespace accbridge
