#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/output_target.h"

namespace accbridge::platform {

// Bytes meant to become one output file, kept in memory while they are few
// and, once they pass `memoryLimit`, in the place the prepared output gives
// (a file staged beside it, or a scratch file for an output rewritten in
// place), written to it in pieces of that size. The output changes only on
// commit(), and a spool never committed leaves nothing behind. An output that
// is a device or a pipe is written only on commit, so its bytes stay in
// memory until then.
//
// Writing never throws: the first failure is kept, later bytes are dropped,
// and commit() reports it. So a spool whose content may never be wanted
// cannot end a run by failing early. Several spools may share one output, of
// which at most one is committed; the output must outlive them.
class SpooledFile {
 public:
  SpooledFile(OutputTarget& target, std::size_t memoryLimit);
  SpooledFile(const SpooledFile&) = delete;
  SpooledFile& operator=(const SpooledFile&) = delete;

  void write(std::string_view bytes);
  // The text with every LF written as CR LF, as withCrLf gives it.
  void writeText(std::string_view text);
  bool failed() const { return failure_.has_value(); }
  // Whether the bytes have outgrown the memory and gone to a staged place.
  bool staged() const { return staged_ != nullptr; }
  // Puts the bytes in place of the output. Throws FileError.
  void commit();

 private:
  void keep(std::string_view bytes);

  OutputTarget& target_;
  std::size_t memoryLimit_;
  std::string memory_;
  std::unique_ptr<StagedBytes> staged_;
  std::optional<std::string> failure_;
  bool memoryOnly_ = false;  // the output takes no staged bytes
};

}  // namespace accbridge::platform
