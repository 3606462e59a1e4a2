#pragma once

// A folder that receives several output files of a run (the bank
// statements), prepared before the run's request goes out: its last level is
// created when missing, and a file is known to be creatable in it. Each file
// is written whole or not at all, as an OutputTarget of its own.

#include <filesystem>
#include <string_view>

namespace accbridge::platform {

class OutputFolder {
 public:
  // Throws FileError: a missing parent, a file at the path, a folder that
  // refuses new files.
  explicit OutputFolder(const std::filesystem::path& path);
  // A folder this run created is removed again when it is still empty and
  // was never kept, so that an answer of no use leaves nothing behind.
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // The answer is of use: the folder stays, even empty.
  void keep() { kept_ = true; }
  // `bytes` as the file `name` in the folder, replacing one of that name.
  // Throws FileError.
  void writeFile(const std::filesystem::path& name, std::string_view bytes);

 private:
  void removeIfMadeAndEmpty() noexcept;

  std::filesystem::path path_;
  bool created_ = false;
  bool kept_ = false;
};

}  // namespace accbridge::platform
