/*
 * Turns the events of a JSON value into CSV records, tracking by depth_ whether an event belongs
 * to a row, a member or a value nested in one. The first row is buffered to build the header;
 * later rows go to writer_ cell by cell. Start events raise depth_ after their work and end events
 * lower it before theirs, so both ends of a container see the same depth. For FirstEntryMessages a
 * second stream converts the list, and its records go out when the entry closes. After a failure,
 * events only keep depth_ current.
 */
#include "api/utils/csv_table_stream.h"

#include <algorithm>
#include <unordered_set>

namespace accbridge {

namespace {

std::size_t rowLevelOf(TableShape::Place place) {
  switch (place) {
    case TableShape::Place::RootList:
      return 1;
    case TableShape::Place::RootObject:
      return 0;
    case TableShape::Place::FirstEntryMessages:
      return 3;  // never reached: each "messages" list is a table of its own
  }
  return 0;
}

}  // namespace

// output_ must copy the function before writer_ takes it by move. A root object has no list around
// it, so its table starts open.
CsvTableStream::CsvTableStream(TableShape shape, std::function<void(std::string_view)> output)
    : shape_(std::move(shape)),
      output_(output),
      writer_(std::move(output)),
      rowLevel_(rowLevelOf(shape_.place)),
      tableOpen_(shape_.place == TableShape::Place::RootObject) {}

void CsvTableStream::fail(std::string why) {
  failed_ = true;
  if (!failure_) failure_ = std::move(why);
}

void CsvTableStream::keepCompletedRows() {
  // flush() does nothing while a row is open, so the unfinished one is dropped first.
  writer_.dropRow();
  writer_.flush();
}

void CsvTableStream::valueStarts(bool object, bool array) {
  if (inRow_) {
    // A member's value that is a container becomes its nested text.
    if (depth_ == rowLevel_ + 1 && (object || array)) nested_.clear();
    return;
  }
  // For [{"a": 1}] as RootList, the array at depth 0 opens the table, and the object at depth 1,
  // the row level, opens a row.
  if (depth_ == rowLevel_ && tableOpen_) {
    if (!object) return fail("a row is not a JSON object");
    inRow_ = true;
    membersInRow_ = 0;
    if (rows_ == 0) {
      rowText_.clear();
      members_.clear();
    } else {
      writer_.startRow();
    }
    return;
  }
  switch (shape_.place) {
    case TableShape::Place::RootList:
      if (depth_ == 0 && !array) return fail("the answer is not a list");
      if (depth_ == 0) tableOpen_ = true;
      return;
    case TableShape::Place::RootObject:
      return;
    case TableShape::Place::FirstEntryMessages:
      if (depth_ == 0 && !array) return fail("the answer is not a list");
      if (depth_ == 1 && !firstEntrySeen_) {
        firstEntrySeen_ = true;
        if (!object) return fail("the answer's first entry is not an object");
        inFirstEntry_ = true;
      }
      return;
  }
}

void CsvTableStream::memberValue(std::string_view text) {
  if (rows_ > 0) return writer_.cell(currentColumn_, text);
  // Positions are kept rather than views, since rowText_ may move as it grows. {"a": 1, "b": null}
  // gives "a1b": the value of a is one byte at 1, that of b zero bytes at 3.
  Member& member = members_.back();
  member.valueStart = rowText_.size();
  member.valueSize = text.size();
  rowText_ += text;
}

void CsvTableStream::null() {
  if (inMessages_) return messagesScalar([&](CsvTableStream& to) { to.null(); });
  if (failed_) return;
  if (inNested()) return nested_.null();
  if (!atMember()) return scalarOutsideRow();
  memberValue({});
}

void CsvTableStream::boolean(bool value) {
  if (inMessages_) return messagesScalar([&](CsvTableStream& to) { to.boolean(value); });
  if (failed_) return;
  if (inNested()) return nested_.boolean(value);
  if (!atMember()) return scalarOutsideRow();
  memberValue(value ? "True" : "False");
}

void CsvTableStream::number(std::string_view text) {
  if (inMessages_) return messagesScalar([&](CsvTableStream& to) { to.number(text); });
  if (failed_) return;
  if (inNested()) return nested_.number(text);
  if (!atMember()) return scalarOutsideRow();
  memberValue(jsonNumberText(text, numberText_));
}

void CsvTableStream::string(std::string_view text) {
  if (inMessages_) return messagesScalar([&](CsvTableStream& to) { to.string(text); });
  if (failed_) return;
  if (inNested()) return nested_.string(text);
  if (!atMember()) return scalarOutsideRow();
  memberValue(text);
}

void CsvTableStream::key(std::string_view name) {
  if (inMessages_) return messages_->key(name);
  // In [{"messages": ...}] the entry's own keys come at depth 2, inside the list and the entry;
  // the same name deeper down is not looked at.
  if (inFirstEntry_ && depth_ == 2) return firstEntryMember(name);
  if (failed_) return;
  if (inNested()) return nested_.key(name);
  if (inRow_) {
    if (rows_ == 0) {
      members_.push_back({rowText_.size(), name.size(), 0, 0});
      rowText_ += name;
    } else {
      currentColumn_ = writer_.columnIndex(name, membersInRow_);
      if (currentColumn_ == CsvTableWriter::kNoColumn) {
        return fail("a row holds a member that the first row lacks: " + std::string(name));
      }
      // Marked by the key, so a null value counts as present. Storing the row number saves
      // clearing the marks for each row.
      filledInRow_[currentColumn_] = rows_;
    }
    ++membersInRow_;
  }
}

void CsvTableStream::startObject() {
  if (inMessages_) {
    messages_->startObject();
  } else if (!failed_) {
    if (inNested()) {
      nested_.startObject();
    } else {
      valueStarts(true, false);
      // Opening a row leaves depth_ at rowLevel_, so its own brace stays out of nested_; only a
      // member's container starts there.
      if (atMember()) nested_.startObject();
    }
  }
  ++depth_;
}

void CsvTableStream::startArray() {
  if (inMessages_) {
    messages_->startArray();
  } else if (!failed_) {
    if (inNested()) {
      nested_.startArray();
    } else {
      valueStarts(false, true);
      if (atMember()) nested_.startArray();
    }
  }
  ++depth_;
}

void CsvTableStream::endObject() {
  --depth_;
  if (inMessages_) return messagesContainerEnds([](CsvTableStream& to) { to.endObject(); });
  if (inFirstEntry_ && depth_ == 1) return firstEntryEnds();
  if (failed_) return;
  if (inRow_ && depth_ > rowLevel_) {
    nested_.endObject();
    // For the root object {"a": {"b": [1]}}, the end of the array gives depth 2 and that of the
    // inner object depth 1, where the cell text {'b': [1]} is complete.
    if (atMember()) memberValue(nested_.text());
    return;
  }
  if (inRow_) return rowEnds();
  containerEnds();
}

void CsvTableStream::endArray() {
  --depth_;
  if (inMessages_) return messagesContainerEnds([](CsvTableStream& to) { to.endArray(); });
  if (failed_) return;
  if (inRow_) {
    nested_.endArray();
    if (atMember()) memberValue(nested_.text());
    return;
  }
  containerEnds();
}

void CsvTableStream::containerEnds() {
  const bool listEnds = tableOpen_ && depth_ + 1 == rowLevel_;
  if (listEnds) {
    tableOpen_ = false;
    done_ = true;
    if (rows_ == 0) fail("the list is empty");
    writer_.flush();
    return;
  }
  // Reached for [] as FirstEntryMessages: no first entry came to set done_.
  if (depth_ == 0 && !done_) {
    fail("the answer ended without its table");
  }
}

void CsvTableStream::firstEntryMember(std::string_view name) {
  if (name != "messages") return;
  // Each "messages" member is converted as a list of its own and kept aside
  // until the entry ends: the last one counts, as a member given twice does
  // everywhere else.
  messagesRecords_.clear();
  messages_ = std::make_unique<CsvTableStream>(
      TableShape{TableShape::Place::RootList, shape_.requiredMembers},
      [this](std::string_view record) { messagesRecords_.append(record); });
  inMessages_ = true;
}

template <typename Event>
void CsvTableStream::messagesScalar(Event event) {
  event(*messages_);
  // A scalar standing as the whole value ends it.
  if (depth_ == 2) inMessages_ = false;
}

template <typename Event>
void CsvTableStream::messagesContainerEnds(Event event) {
  event(*messages_);
  // The list starts at depth 2 of this stream and its rows at depth 3, so only the list's own end
  // brings depth_ back to 2.
  if (depth_ == 2) inMessages_ = false;
}

void CsvTableStream::firstEntryEnds() {
  inFirstEntry_ = false;
  if (!messages_) return fail("the answer's first entry has no \"messages\"");
  if (!messages_->converted()) {
    return fail("the first entry's \"messages\": " +
                messages_->failure().value_or("the list did not end"));
  }
  writer_.flush();
  // Nothing of a list that failed goes out, as its records were held back in messagesRecords_
  // until here.
  output_(messagesRecords_);
  messagesRecords_ = {};
  done_ = true;
}

bool CsvTableStream::writeHeader() {
  std::vector<std::string> columns;
  std::unordered_set<std::string_view> seen;
  for (const Member& member : members_) {
    const std::string_view name(rowText_.data() + member.nameStart, member.nameSize);
    if (seen.insert(name).second) columns.emplace_back(name);
  }
  for (std::string_view required : shape_.requiredMembers) {
    if (seen.count(required) == 0) return false;
  }
  writer_.writeHeader(std::move(columns));
  filledInRow_.assign(writer_.columns().size(), 0);
  for (std::string_view required : shape_.requiredMembers) {
    requiredColumns_.push_back(writer_.columnIndex(required, 0));
  }
  return true;
}

void CsvTableStream::writeFirstRow() {
  writer_.startRow();
  // A repeated name writes its column again: {"a": 1, "b": 2, "a": 3} has the columns a and b and
  // gives 3;2, the last a replacing the first.
  for (std::size_t m = 0; m < members_.size(); ++m) {
    const Member& member = members_[m];
    const std::string_view name(rowText_.data() + member.nameStart, member.nameSize);
    writer_.cell(writer_.columnIndex(name, m),
                 std::string_view(rowText_.data() + member.valueStart, member.valueSize));
  }
  writer_.endRow();
}

void CsvTableStream::rowEnds() {
  inRow_ = false;
  try {
    if (rows_ == 0) {
      if (!writeHeader()) return fail("the first row lacks a member every row must have");
      writeFirstRow();
    } else {
      // filledInRow_ counts rows from 1 here, the first row being 0.
      for (const std::size_t column : requiredColumns_) {
        // In the third row rows_ is 2, so a mark of 1 means that the column was last given in the
        // second.
        if (filledInRow_[column] != rows_) {
          return fail("a row lacks a member every row must have");
        }
      }
      writer_.endRow();
    }
  } catch (const CsvWriteError& error) {
    return fail(error.what());
  }
  ++rows_;
  // endObject returns after rowEnds, so containerEnds does not see the root object close; the
  // table is ended here.
  if (shape_.place == TableShape::Place::RootObject) {
    tableOpen_ = false;
    done_ = true;
    writer_.flush();
  }
}

}  // namespace accbridge
