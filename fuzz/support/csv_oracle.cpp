/*
 * Works out from a JSON value which records a CSV conversion of it must leave, and checks the
 * bytes a converter wrote against them. The two expect functions share one table builder, which
 * takes the columns from the first object and stops at the first row that cannot be written. The
 * check compares success or failure first, then has the strict reader split the file into records,
 * and last compares those with the expectation.
 */
#include "support/csv_oracle.h"

#include <algorithm>

#include "api/utils/json_text_form.h"
#include "support/fuzz_support.h"
#include "text/utf8.h"

namespace accbridge::fuzz {

namespace {

// A comma or a space needs no quotes here: a,b stays bare while a;b is quoted.
bool mustBeQuoted(std::string_view field) {
  return field.find_first_of(";\"\r\n") != std::string_view::npos;
}

// A member name occurring twice is one column, at its first place.
std::vector<std::string> columnsOf(const json::Value& object) {
  std::vector<std::string> columns;
  for (const json::Value& member : object.children()) {
    if (std::find(columns.begin(), columns.end(), member.name()) == columns.end()) {
      columns.emplace_back(member.name());
    }
  }
  return columns;
}

bool allValidUtf8(const std::vector<std::string>& fields) {
  return std::all_of(fields.begin(), fields.end(),
                     [](const std::string& field) { return text::isValidUtf8(field); });
}

// The record of one row, or nothing when the row cannot be written.
std::optional<std::vector<std::string>> rowOf(const json::Value& element,
                                              const std::vector<std::string>& columns) {
  if (!element.isObject()) return std::nullopt;
  // A column the element has no member for stays an empty field.
  std::vector<std::string> fields(columns.size());
  for (const json::Value& member : element.children()) {
    const auto column = std::find(columns.begin(), columns.end(), member.name());
    // The first object fixes the columns, so a name it lacks makes the row unwritable.
    if (column == columns.end()) return std::nullopt;
    // A name given twice counts with its last value.
    fields[static_cast<std::size_t>(column - columns.begin())] = csvCellText(member);
  }
  // Checked after all members are placed, so an earlier duplicate's value that was overwritten has
  // no effect.
  if (!allValidUtf8(fields)) return std::nullopt;
  return fields;
}

// Records gathered before a failure stay in the expectation: [{"a":1},{"a":2},5] expects the
// header and two rows, with completes false.
CsvExpectation expectTable(const json::Value& first, const json::ValueRange& rows) {
  CsvExpectation expected;
  if (!first.isObject()) {
    expected.completes = false;
    return expected;
  }
  const std::vector<std::string> columns = columnsOf(first);
  // A bad column name leaves no records at all, whereas a bad row still leaves the header.
  if (!allValidUtf8(columns)) {
    expected.completes = false;
    return expected;
  }
  expected.records.push_back(columns);
  for (const json::Value& element : rows) {
    auto row = rowOf(element, columns);
    if (!row) {
      expected.completes = false;
      return expected;
    }
    expected.records.push_back(std::move(*row));
  }
  return expected;
}

}  // namespace

// Empty input gives an empty list, not an error; otherwise every record, the last included, must
// end in CR LF.
std::optional<Records> readCsv(std::string_view bytes, std::string& error) {
  Records records;
  std::size_t pos = 0;
  const auto at = [&](std::size_t k) { return k < bytes.size() ? bytes[k] : '\0'; };
  const auto lineEndAt = [&](std::size_t k) {
    return k + 1 < bytes.size() && bytes[k] == '\r' && bytes[k + 1] == '\n';
  };
  while (pos < bytes.size()) {
    std::vector<std::string> record;
    std::vector<bool> quoted;
    if (lineEndAt(pos)) {  // a record of no fields
      records.push_back(record);
      pos += 2;
      continue;
    }
    for (;;) {
      std::string field;
      if (at(pos) == '"' && pos < bytes.size()) {
        ++pos;
        for (;;) {
          if (pos >= bytes.size()) {
            error = "a quoted field does not end";
            return std::nullopt;
          }
          // A doubled quote stands for one: "a""b" reads as a"b. A single one closes the field.
          if (bytes[pos] == '"') {
            if (at(pos + 1) == '"' && pos + 1 < bytes.size()) {
              field += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          field += bytes[pos++];
        }
        quoted.push_back(true);
      } else {
        // Only the CR LF pair ends a bare field; a lone CR or LF is an error.
        while (pos < bytes.size() && bytes[pos] != ';' && !lineEndAt(pos)) {
          if (bytes[pos] == '"' || bytes[pos] == '\r' || bytes[pos] == '\n') {
            error = "a bare field holds a quote or a line break";
            return std::nullopt;
          }
          field += bytes[pos++];
        }
        quoted.push_back(false);
      }
      record.push_back(std::move(field));
      // A separator promises another field, so a; before CR LF gives two fields, the second empty.
      if (pos < bytes.size() && bytes[pos] == ';') {
        ++pos;
        continue;
      }
      if (lineEndAt(pos)) {
        pos += 2;
        break;
      }
      error = "a field is followed by neither ; nor CR LF";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < record.size(); ++i) {
      // A single empty field must be written as "", because a blank line already means a record of
      // no fields.
      const bool lonelyEmpty = record.size() == 1 && record[i].empty();
      if (quoted[i] != (mustBeQuoted(record[i]) || lonelyEmpty)) {
        error = "a field is quoted where it need not be, or the other way round";
        return std::nullopt;
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

// The list must not be empty. Its first element supplies the header and is also the first row.
CsvExpectation expectListCsv(const json::Value& list) {
  return expectTable(list.children().front(), list.children());
}

CsvExpectation expectObjectCsv(const json::Value& object) {
  return expectTable(object, json::ValueRange(&object, 1));
}

void checkCsvFile(std::string_view file, const CsvExpectation& expected, bool converterFailed,
                  std::string_view input) {
  const std::string shown = printable(input);
  if (converterFailed != !expected.completes) {
    fail(converterFailed ? "the converter failed on data it can write"
                         : "the converter wrote data it must refuse",
         shown);
  }
  // The file is compared after an expected failure too, so the rows written before it must be
  // right.
  std::string error;
  const auto records = readCsv(file, error);
  if (!records) fail(("the CSV file is malformed: " + error).c_str(), shown);
  if (*records != expected.records) {
    fail("the CSV file does not hold the expected records", shown + "\n  file: " + printable(file));
  }
}

}  // namespace accbridge::fuzz
