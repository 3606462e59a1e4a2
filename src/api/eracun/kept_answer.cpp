/*
 * Collects an answer's bytes in memory and moves them to a scratch file once they would pass
 * kSpoolMemoryLimit; save() then copies them into a new file. A failure while collecting is only
 * remembered, and save() is where it surfaces.
 */
#include "api/eracun/kept_answer.h"

#include <random>
#include <system_error>

#include "api/answer_reading.h"
#include "platform/files/files.h"
#include "platform/files/staged_file.h"

namespace accbridge::eracun {

namespace {

// "<output name>.response-<8 hex digits>.txt": tied to the output by its
// name, and new every time.
std::filesystem::path savedName(const std::filesystem::path& output) {
  std::random_device random;
  char digits[16];
  // Padded to eight digits, so 0x2a gives "0000002a"; with the terminating null that takes 9 of
  // the 16 bytes.
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
  std::filesystem::path name = output.filename();
  // A path that ends in a separator has no file name, which would leave the saved name starting
  // with a dot.
  if (name.empty()) name = "accbridge";
  name += ".response-" + std::string(digits) + ".txt";
  return name;
}

}  // namespace

void KeptAnswer::append(std::string_view bytes) noexcept {
  if (failed_ || bytes.empty()) return;
  try {
    if (!scratch_.isOpen() && memory_.size() + bytes.size() <= kSpoolMemoryLimit) {
      memory_.append(bytes);
      return;
    }
    if (!scratch_.isOpen()) {
      scratch_ = platform::openScratchFile();
      // The bytes collected so far go first to keep the order, and memory_ is emptied so that
      // saveInto() does not write them a second time.
      scratch_.write(memory_);
      memory_.clear();
    }
    scratch_.write(bytes);
  } catch (const std::exception&) {
    // From here the copy has a gap, so later pieces are ignored and save() refuses it.
    failed_ = true;
  }
}

void KeptAnswer::saveInto(const std::filesystem::path& file) {
  platform::StagedFile staged(file.parent_path());
  if (scratch_.isOpen()) {
    scratch_.rewind();
    std::string piece(std::size_t{1} << 16, '\0');
    while (const std::size_t count = scratch_.read(piece.data(), piece.size())) {
      staged.write(std::string_view(piece.data(), count));
    }
  }
  // Empty once the scratch file is in use, so the bytes come from one place or the other.
  staged.write(memory_);
  // Thrown so that save() moves on to its next place instead of replacing a file.
  if (!staged.placeAsNew(file)) throw platform::FileError("the name is taken");
}

std::filesystem::path KeptAnswer::save(const std::filesystem::path& output) {
  if (failed_) throw platform::FileError("the answer could not be kept");
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  // Beside the output under a name tied to it; else in the temporary folder
  // under a short one, which any file system takes.
  const std::filesystem::path files[] = {output.parent_path() / savedName(output),
                                         temporary / savedName("accbridge")};
  std::string reasons;
  // Without a temporary folder only the place beside the output is tried.
  for (std::size_t place = 0; place < (error ? 1 : 2); ++place) {
    const std::filesystem::path& file = files[place];
    try {
      saveInto(file);
      return std::filesystem::absolute(file, error);
    } catch (const std::exception& refused) {
      reasons += std::string(reasons.empty() ? "" : "; ") + refused.what();
    }
  }
  throw platform::FileError(reasons);
}

}  // namespace accbridge::eracun
