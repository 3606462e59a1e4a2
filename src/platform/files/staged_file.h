#pragma once

// Files staged beside an output: `~accbridge-<hex>.part` in the output's
// folder, which takes the output's place in one rename once it is complete.
//
// A staged file belongs to its run while the run lives (on POSIX the run
// holds an exclusive flock() on it, on Windows it is open without
// FILE_SHARE_DELETE), so a sweep by another run can tell a live run's staged
// file from one that a killed run left behind, and removes only the latter.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/internet_mark.h"
#include "platform/files/interrupt_cleanup.h"
#include "platform/files/native_file.h"

namespace accbridge::platform {

class StagedFile {
 public:
  // Creates a staged file in `folder`. Throws FileOpenError naming the file
  // that could not be created (Cause::denied when the folder refuses it).
  explicit StagedFile(const std::filesystem::path& folder);
  // A staged file never placed is removed.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void write(std::string_view bytes);

  // Whether placing waits for the disk. `none` is for files of which a power
  // loss may take the new content along with the run that made them (the
  // tables of a folder run, made anew into a folder the run emptied): whole
  // against a kill or a full disk, without a flush per file.
  enum class Flush { toDisk, none };

  // Flushes the bytes to the disk, then moves the file over `target` in one
  // step (the move itself is made durable too), with the permissions the
  // target had (on Windows its access list and its hidden, system and
  // not-indexed attributes). On Windows it waits a few seconds for another
  // process that holds the target. Throws FileError with the system's words
  // alone.
  void replace(const std::filesystem::path& target, Flush flush = Flush::toDisk);

  // The same, except that an existing file at `target` is never replaced:
  // gives false and keeps the staged file for another name.
  bool placeAsNew(const std::filesystem::path& target);

  // Marks the file as come from the internet (internet_mark.h) while it
  // still has its staged name, so that it is never seen unmarked.
  void markAsFromInternet() { platform::markAsFromInternet(file_); }

  const std::filesystem::path& path() const { return file_.path(); }

 private:
  NativeFile file_;
  std::optional<InterruptCleanup> cleanup_;
  bool placed_ = false;
};

// Removes from `folder` the staged files of runs that have ended, and never
// one of a live run. Never throws: what cannot be removed stays.
void removeLeftoverStagedFiles(const std::filesystem::path& folder) noexcept;

// An unnamed scratch file in the user's temporary folder, for bytes on their
// way to an output rewritten in place; the system removes it when it is
// closed or the run ends. Throws FileError.
NativeFile openScratchFile();

// The existing file at `path`, opened for writing without emptying it: its
// content stays until the caller truncates it. Throws FileOpenError.
NativeFile openForRewriting(const std::filesystem::path& path);

// A file that may not be replaced by another, but may still be overwritten
// where it stands: a mount point, a sticky folder's file of another user, a
// file the user may change but not delete. Such an output is rewritten in
// place.
class NotReplaceable : public FileError {
 public:
  using FileError::FileError;
};

// Throws FileError (the system's words alone) when an existing file at
// `target` could not be replaced by a staged file: on Windows a read-only
// file refuses it, and a file that another program holds is waited for a
// few seconds; on Linux an immutable or append-only file refuses it. Throws
// NotReplaceable where rewriting in place is the one way left.
void requireReplaceable(const std::filesystem::path& target);

// The device or the pipe at `path`, opened for writing now, so that a pipe
// no program reads is refused at once (FileOpenError) rather than waited for.
NativeFile openDevice(const std::filesystem::path& path);

// Said of a folder that refuses new files, after "may not be writable":
// what else may refuse them on this platform.
std::string notWritableHint();

// `bytes` as a new file at `target`, in a folder this run has just made and
// no other writes into: whole or not at all, without a flush to the disk.
// On Linux the file has no name until it is complete (O_TMPFILE, then
// linkat), so nothing can be left behind; elsewhere it is staged and
// renamed. Throws FileError, also when `target` exists.
void writeFreshFile(const std::filesystem::path& target, std::string_view bytes);

// Whether the name is one that StagedFile gives.
bool isStagedFileName(std::string_view name);

// A fresh staged file's name: "~accbridge-<16 hex digits>.part".
std::string newStagedFileName();

}  // namespace accbridge::platform
