#pragma once

// A copy of an answer to a request that changes something at the service (a
// sent document), kept while it arrives so that it is never lost when the
// output file cannot take it: the caller must learn what the service did.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/native_file.h"

namespace accbridge::eracun {

class KeptAnswer {
 public:
  // Never throws: a copy that cannot be kept is known to save().
  void append(std::string_view bytes) noexcept;
  // Saves the bytes as a new file beside `output`, or else in the temporary
  // folder, never replacing a file, and gives its path. Throws
  // platform::FileError when no place takes it.
  std::filesystem::path save(const std::filesystem::path& output);

 private:
  void saveInto(const std::filesystem::path& file);

  std::string memory_;
  platform::NativeFile scratch_;  // past the memory's limit
  bool failed_ = false;
};

}  // namespace accbridge::eracun
