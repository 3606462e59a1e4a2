#pragma once

// A file opened by the system's own call, a descriptor on POSIX and a HANDLE
// on Windows, for the outputs that must be flushed to the disk, renamed while
// open or rewritten in place: a C runtime stream can do none of that.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace accbridge::platform {

class NativeFile {
 public:
#ifdef _WIN32
  using Handle = void*;
#else
  using Handle = int;
#endif
  static const Handle kNone;

  NativeFile() = default;
  // Takes over `handle`; `path` names the file in messages.
  NativeFile(Handle handle, std::filesystem::path path);
  ~NativeFile();
  NativeFile(NativeFile&& other) noexcept;
  NativeFile& operator=(NativeFile&& other) noexcept;
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  bool isOpen() const { return handle_ != kNone; }
  Handle handle() const { return handle_; }
  const std::filesystem::path& path() const { return path_; }

  // Every byte, or FileError ("cannot write '<path>': <reason>").
  void write(std::string_view bytes);
  // Up to `size` bytes from the current position; 0 at the end.
  std::size_t read(char* buffer, std::size_t size);
  // Back to the first byte.
  void rewind();
  // Emptied, the next write going to its start.
  void truncate();
  // The data written so far is on the disk, not only in the system's cache.
  void flushToDisk();

  // For a file rewritten where it stands: waits until no other run holds
  // it, then holds it until closed, so that two runs never mix their bytes.
  void lockExclusive();
  // Room on the disk for `bytes` from the start, taken now, so that writing
  // them cannot run out of space once the old content is being overwritten.
  // The content and the size stay as they are. A file system that cannot
  // reserve is no failure; a full one is.
  void reserve(std::uint64_t bytes);
  // Cut (or grown) to `bytes` long.
  void resize(std::uint64_t bytes);
  // Closes the file; a failure to close is reported.
  void close();

 private:
  Handle handle_ = kNone;
  std::filesystem::path path_;
};

}  // namespace accbridge::platform
