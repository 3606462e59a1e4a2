#pragma once

// A map's CSV file made in memory before it touches the disk, so that the
// conversion of an invoice can run away from the file system (on a worker
// thread) and the file be written afterwards with the same outcome as writing
// it record by record.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/parser/field_extraction.h"

namespace accbridge::parser {

struct PreparedCsv {
  std::string bytes;  // the records that could be made, each ending in CR LF
  // Why the record after them could not be made; the file then fails after
  // `bytes`, as a writer that stops at that record would.
  std::optional<std::string> failure;
};

// Adds the record of these fields, when every field is valid UTF-8; else
// notes the failure and gives false: nothing may follow.
bool appendPreparedRecord(PreparedCsv& csv, const std::vector<std::string_view>& fields);

// The label record of `columns`, then one record per extracted row; each
// column takes the value of its label, no value being an empty field.
PreparedCsv prepareCsv(const std::vector<std::string>& columns, const ExtractedRows& extracted);

// How a table takes its place.
enum class Placing {
  // Over the table of a folder the caller keeps: staged, flushed to the disk
  // and renamed over it, the old table whole until then (see OutputTarget).
  replace,
  // Into a subfolder the run has just made: named only once complete, so
  // never cut, but not flushed file by file (a folder run writes thousands).
  fresh,
};

// Puts the records in place of the file, whole (the old file stays whole
// when they cannot be written). Throws std::runtime_error with the file
// system's words, or the preparation's failure once the records before it
// are in place.
void writePreparedCsv(const PreparedCsv& csv, const std::filesystem::path& path,
                      Placing placing = Placing::replace);

}  // namespace accbridge::parser
