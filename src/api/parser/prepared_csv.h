#pragma once

// A map's CSV file made in memory before it touches the disk, so that the
// conversion of an invoice can run away from the file system (on a worker
// thread) and the file be written afterwards with the same outcome as writing
// it record by record.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/parser/field_extraction.h"

namespace accbridge::parser {

struct PreparedCsv {
  std::string bytes;  // the records that could be made, each ending in CR LF
  // Why the record after them could not be made; the file then fails after
  // `bytes`, as a writer that stops at that record would.
  std::optional<std::string> failure;
};

// The label record of `columns`, then one record per extracted row; each
// column takes the value of its label, no value being an empty field.
PreparedCsv prepareCsv(const std::vector<std::string>& columns, const ExtractedRows& extracted);

// Creates the file (or empties it), writes the records and closes it. Throws
// std::runtime_error with the file system's words, or the preparation's
// failure once the records before it are written.
void writePreparedCsv(const PreparedCsv& csv, const std::filesystem::path& path);

}  // namespace accbridge::parser
