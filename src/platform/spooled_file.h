#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace accbridge::platform {

// Bytes meant to become one output file, kept in memory while they are few
// and in a file staged beside the target once they pass `memoryLimit`
// (written to it in pieces of that size); the target changes only on
// commit(), and a spool never committed leaves nothing behind. A target that cannot be replaced by
// renaming (a device, a pipe) is written only on commit, so its bytes stay in memory until then.
//
// Writing never throws: the first failure is kept, later bytes are dropped,
// and commit() reports it. So a spool whose content may never be wanted
// cannot end a run by failing early.
class SpooledFile {
 public:
  SpooledFile(std::filesystem::path target, std::size_t memoryLimit);
  SpooledFile(const SpooledFile&) = delete;
  SpooledFile& operator=(const SpooledFile&) = delete;

  void write(std::string_view bytes);
  // The text with every LF written as CR LF, as withCrLf gives it.
  void writeText(std::string_view text);
  bool failed() const { return failure_.has_value(); }
  // Puts the bytes in place of the target. Throws FileError.
  void commit();

 private:
  void keep(std::string_view bytes);

  std::filesystem::path target_;
  std::size_t memoryLimit_;
  std::string memory_;
  std::unique_ptr<StagedFile> staged_;
  std::optional<std::string> failure_;
  std::optional<bool> renamable_;  // learnt when the memory is first full
};

}  // namespace accbridge::platform
