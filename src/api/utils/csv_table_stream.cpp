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
      return 3;
  }
  return 0;
}

}  // namespace

CsvTableStream::CsvTableStream(TableShape shape, std::function<void(std::string_view)> output)
    : shape_(std::move(shape)),
      writer_(std::move(output)),
      rowLevel_(rowLevelOf(shape_.place)),
      tableOpen_(shape_.place == TableShape::Place::RootObject) {}

void CsvTableStream::valueStarts(bool object, bool array) {
  if (inRow_) {
    // A member's value that is a container becomes its nested text.
    if (depth_ == rowLevel_ + 1 && (object || array)) nested_.clear();
    return;
  }
  if (depth_ == rowLevel_ && tableOpen_) {
    if (!object) return fail();  // a row that is not an object
    inRow_ = true;
    row_.clear();
    return;
  }
  switch (shape_.place) {
    case TableShape::Place::RootList:
      if (depth_ == 0 && !array) fail();
      if (depth_ == 0) tableOpen_ = true;
      return;
    case TableShape::Place::RootObject:
      return;
    case TableShape::Place::FirstEntryMessages:
      if (depth_ == 0 && !array) return fail();
      if (depth_ == 1 && !firstEntrySeen_) {
        firstEntrySeen_ = true;
        if (!object) return fail();
        inFirstEntry_ = true;
      } else if (depth_ == 2 && nextIsMessages_) {
        nextIsMessages_ = false;
        if (!array) return fail();
        tableOpen_ = true;
      }
      return;
  }
}

void CsvTableStream::scalar(std::optional<std::string> cell) {
  if (failed_) return;
  if (inRow_ && depth_ == rowLevel_ + 1) {
    row_.emplace_back(memberName_, std::move(cell));
    return;
  }
  valueStarts(false, false);
}

void CsvTableStream::null() {
  if (inNested()) return nested_.null();
  scalar(std::nullopt);
}

void CsvTableStream::boolean(bool value) {
  if (inNested()) return nested_.boolean(value);
  scalar(std::string(value ? "True" : "False"));
}

void CsvTableStream::number(std::string_view text) {
  if (inNested()) return nested_.number(text);
  scalar(jsonNumberText(text));
}

void CsvTableStream::string(std::string_view text) {
  if (inNested()) return nested_.string(text);
  scalar(std::string(text));
}

void CsvTableStream::key(std::string_view name) {
  if (failed_) return;
  if (inNested()) return nested_.key(name);
  if (inRow_) {
    memberName_.assign(name);
  } else if (inFirstEntry_ && depth_ == 2) {
    // Only the first member of that name holds the table.
    nextIsMessages_ = !messagesSeen_ && name == "messages";
    messagesSeen_ = messagesSeen_ || nextIsMessages_;
  }
}

void CsvTableStream::startObject() {
  if (!failed_) {
    if (inNested()) {
      nested_.startObject();
    } else {
      valueStarts(true, false);
      if (inRow_ && depth_ == rowLevel_ + 1) nested_.startObject();
    }
  }
  ++depth_;
}

void CsvTableStream::startArray() {
  if (!failed_) {
    if (inNested()) {
      nested_.startArray();
    } else {
      valueStarts(false, true);
      if (inRow_ && depth_ == rowLevel_ + 1) nested_.startArray();
    }
  }
  ++depth_;
}

void CsvTableStream::endObject() {
  --depth_;
  if (failed_) return;
  if (inRow_ && depth_ > rowLevel_) {
    nested_.endObject();
    if (depth_ == rowLevel_ + 1) row_.emplace_back(memberName_, std::move(nested_.text()));
    return;
  }
  if (inRow_) return rowEnds();
  containerEnds();
}

void CsvTableStream::endArray() {
  --depth_;
  if (failed_) return;
  if (inRow_) {
    nested_.endArray();
    if (depth_ == rowLevel_ + 1) row_.emplace_back(memberName_, std::move(nested_.text()));
    return;
  }
  containerEnds();
}

void CsvTableStream::containerEnds() {
  const bool listEnds = tableOpen_ && depth_ + 1 == rowLevel_;
  if (listEnds) {
    tableOpen_ = false;
    done_ = true;
    if (rows_ == 0) fail();  // the converter refuses an empty list
    return;
  }
  if (shape_.place == TableShape::Place::FirstEntryMessages && depth_ == 1 && inFirstEntry_) {
    inFirstEntry_ = false;
    if (!messagesSeen_) fail();
  } else if (depth_ == 0 && !done_) {
    fail();  // the answer ended without its table
  }
}

void CsvTableStream::rowEnds() {
  inRow_ = false;
  for (std::string_view required : shape_.requiredMembers) {
    const bool present = std::any_of(row_.begin(), row_.end(),
                                     [&](const auto& member) { return member.first == required; });
    if (!present) return fail();
  }
  try {
    if (rows_ == 0) {
      // The first row's member names, each once, where it first occurs.
      std::vector<std::string> columns;
      std::unordered_set<std::string_view> seen;
      for (const auto& member : row_) {
        if (seen.insert(member.first).second) columns.push_back(member.first);
      }
      writer_.writeHeader(std::move(columns));
    }
    writer_.writeRow(row_);
  } catch (const CsvWriteError&) {
    return fail();
  }
  ++rows_;
  if (shape_.place == TableShape::Place::RootObject) {
    tableOpen_ = false;
    done_ = true;
  }
}

}  // namespace accbridge
