#pragma once

// The CSV conversion of a JSON table, fed by the value's events: an answer's
// table converted record by record while the answer arrives, or a parsed
// value replayed into it (parse_json_list_to_csv, parse_json_object_to_csv).
//
// The columns are the first row's member names in document order, each once;
// every row is one record. A later row may lack members of the first (empty
// cells) but may not hold others; a member that occurs twice in a row counts
// with its last value. Cells take the CSV cell form of json_text_form.h.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/utils/csv_table_writer.h"
#include "api/utils/json_text_form.h"
#include "json/json_events.h"

namespace accbridge {

// Where the table stands in the answer, and what its rows must hold.
struct TableShape {
  enum class Place {
    RootList,            // the answer is the list of rows
    RootObject,          // the answer is the one row
    FirstEntryMessages,  // the list in the last "messages" of the answer's first entry
  };
  Place place;
  // Members every row must have, whatever their values.
  std::vector<std::string_view> requiredMembers;

  template <std::size_t N>
  static TableShape requiring(Place place, const std::array<std::string_view, N>& members) {
    return {place, {members.begin(), members.end()}};
  }
};

class CsvTableStream : public json::Events {
 public:
  // Records go to `output` as each row completes.
  CsvTableStream(TableShape shape, std::function<void(std::string_view)> output);
  CsvTableStream(const CsvTableStream&) = delete;
  CsvTableStream& operator=(const CsvTableStream&) = delete;

  // True once the table has ended with every row written. False while it
  // goes on, and for good once the answer is found to have the wrong shape
  // or a row cannot be written; the records written so far are then of no use.
  bool converted() const { return done_ && !failed_; }
  // Why the table could not be converted, once that is known.
  const std::optional<std::string>& failure() const { return failure_; }
  // Hands on the records of the rows completed before a failure, without the
  // row that failed: what a converter writing straight to a file keeps.
  void keepCompletedRows();

  void null() override;
  void boolean(bool value) override;
  void number(std::string_view text) override;
  void string(std::string_view text) override;
  void key(std::string_view name) override;
  void startObject() override;
  void endObject() override;
  void startArray() override;
  void endArray() override;

 private:
  // The row is open and the event lies inside it, below its members.
  bool inNested() const { return inRow_ && depth_ > rowLevel_ + 1; }
  // The row is open and the event is one of its members.
  bool atMember() const { return inRow_ && depth_ == rowLevel_ + 1; }
  // A value begins at the current depth; `object` / `array` tell its kind.
  void valueStarts(bool object, bool array);
  // The text of the current member's value (empty for null).
  void memberValue(std::string_view text);
  void scalarOutsideRow() {
    if (!failed_) valueStarts(false, false);
  }
  void containerEnds();
  void rowEnds();
  // The first row's member names, each once, where it first occurs, as the
  // columns; gives false, writing nothing, when it lacks a required member.
  bool writeHeader();
  void writeFirstRow();
  void fail(std::string why);
  // The first entry's members (FirstEntryMessages).
  void firstEntryMember(std::string_view name);
  template <typename Event>
  void messagesScalar(Event event);
  template <typename Event>
  void messagesContainerEnds(Event event);
  void firstEntryEnds();

  TableShape shape_;
  std::function<void(std::string_view)> output_;
  CsvTableWriter writer_;
  std::size_t rowLevel_;   // the depth at which rows begin
  std::size_t depth_ = 0;  // containers open before the current event
  bool tableOpen_ = false;
  bool inRow_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::optional<std::string> failure_;
  std::size_t rows_ = 0;
  std::size_t membersInRow_ = 0;
  // The first row, whose names make the columns, is kept until it ends: the
  // names and texts of its members back to back, and where each lies.
  struct Member {
    std::size_t nameStart, nameSize, valueStart, valueSize;
  };
  std::string rowText_;
  std::vector<Member> members_;
  // Later rows go to the writer cell by cell: the current member's column,
  // the row in which each column last got a value (the first row being 0),
  // the columns every row must fill.
  std::size_t currentColumn_ = 0;
  std::vector<std::size_t> filledInRow_;
  std::vector<std::size_t> requiredColumns_;
  std::string numberText_;  // a number's text when it is not as written
  NestedTextBuilder nested_;
  // The answer's first entry (FirstEntryMessages): seen, open; the table of
  // its latest "messages" member, its records, and whether the events belong
  // to that member's value.
  bool firstEntrySeen_ = false;
  bool inFirstEntry_ = false;
  std::unique_ptr<CsvTableStream> messages_;
  std::string messagesRecords_;
  bool inMessages_ = false;
};

}  // namespace accbridge
