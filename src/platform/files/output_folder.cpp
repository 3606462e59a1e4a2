#include "platform/files/output_folder.h"

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/output_target.h"
#include "platform/files/staged_file.h"

namespace accbridge::platform {

OutputFolder::OutputFolder(const std::filesystem::path& path) : path_(path) {
  // Only the last level is created: a missing parent is the caller's mistake,
  // and making a whole tree from a mistyped path would hide it.
  created_ = entryKind(path_) == EntryKind::missing;
  createFolder(path_);
  removeLeftoverStagedFiles(path_);
  try {
    const StagedFile probe(path_);
  } catch (const FileOpenError& refused) {
    removeIfMadeAndEmpty();
    std::string message =
        "cannot write into the folder '" + pathToUtf8(path_) + "': " + refused.what();
    if (refused.cause() == FileOpenError::Cause::denied) {
      message += "; the folder may not be writable" + notWritableHint();
    }
    throw FileError(message);
  }
}

OutputFolder::~OutputFolder() {
  if (!kept_) removeIfMadeAndEmpty();
}

void OutputFolder::removeIfMadeAndEmpty() noexcept {
  if (!created_) return;
  try {
    if (listFolder(path_).empty()) removeTree(path_);
  } catch (const std::exception&) {
    // An empty folder left behind does no harm.
  }
}

void OutputFolder::writeFile(const std::filesystem::path& name, std::string_view bytes) {
  // Each file of the folder is an output of its own, put in place by the
  // same writer as every other.
  OutputTarget target(path_ / name);
  target.commit(nullptr, bytes);
}

}  // namespace accbridge::platform
