#pragma once

// The output file of a run, prepared before the run's request goes out, so
// that a run whose output cannot be written sends nothing. Every file the
// program writes goes through it. Preparing decides how the output will be
// put in place:
//
// - replace: a file staged beside the output (made now, so the folder is
//   known to take it) receives the content, is flushed to the disk and is
//   renamed over the output, which is whole and old until then and whole and
//   new after;
// - in place: the folder refuses new files (no permission), or the file may
//   be overwritten but not replaced (a mount point, a sticky folder's file of
//   another user): it is opened now without being emptied, the content is
//   gathered in memory or in a scratch file in the user's temporary folder,
//   and only once the whole content is in hand is the output locked against
//   other runs, given the disk space for the new content, overwritten, cut
//   to its new length and flushed;
// - direct: a device or a pipe at the path is opened now (a pipe no program
//   reads is refused) and written as it is.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/native_file.h"
#include "platform/files/staged_file.h"

namespace accbridge::platform {

// Bytes of one candidate content kept aside until the output takes them: a
// staged file beside a replaced output, or a scratch file for one rewritten
// in place.
class StagedBytes {
 public:
  explicit StagedBytes(std::unique_ptr<StagedFile> beside) : beside_(std::move(beside)) {}
  explicit StagedBytes(NativeFile scratch) : scratch_(std::move(scratch)) {}
  void write(std::string_view bytes);

 private:
  friend class OutputTarget;
  std::unique_ptr<StagedFile> beside_;
  NativeFile scratch_;
  std::uint64_t size_ = 0;  // bytes written so far
};

class OutputTarget {
 public:
  enum class Mode { replace, inPlace, direct };

  // Prepares the output at `path`. Removes staged files that ended runs left
  // in its folder. Throws FileError naming the output (and, when the folder
  // refuses files, the folder) when it cannot be written.
  explicit OutputTarget(const std::filesystem::path& path);

  Mode mode() const { return mode_; }
  // A place for bytes that pass what a spool keeps in memory; nothing for a
  // direct output, whose bytes stay in memory. Throws FileError.
  std::unique_ptr<StagedBytes> stage();
  // Puts the staged bytes (if any), followed by `tail`, in place of the
  // output. Once per target. Throws FileError naming the output.
  void commit(std::unique_ptr<StagedBytes> staged, std::string_view tail);
  // A direct output, for bytes written as they arrive, which a device takes
  // at once (a download of any size). Throws FileError when they are not
  // taken.
  void writeDirect(std::string_view bytes);

 private:
  void prepareInPlace(const FileError& refusedBeside);
  FileError failure(const std::string& cause) const;
  std::string folderHint() const;
  void commitReplacing(std::unique_ptr<StagedBytes> staged, std::string_view tail);
  void commitInPlace(std::unique_ptr<StagedBytes> staged, std::string_view tail);
  void commitDirect(std::string_view tail);

  std::filesystem::path shown_;   // as given, for messages
  std::filesystem::path target_;  // a link at the path followed
  Mode mode_ = Mode::replace;
  std::unique_ptr<StagedFile> reserved_;  // replace: the staged file made on preparing
  NativeFile rewritten_;                  // in place: the output, open and not yet emptied
  NativeFile direct_;                     // direct: the device or pipe, open
};

// The whole text, each LF written as CR LF, put in place of the output.
void commitText(OutputTarget& target, std::string_view text);

}  // namespace accbridge::platform
