#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/files/files.h"
#include "platform/files/native_file.h"
#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

namespace {

FileError failure(const char* action, const std::filesystem::path& path, DWORD error) {
  return FileError(std::string("cannot ") + action + " '" + pathToUtf8(path) +
                   "': " + describeWindowsError(error));
}

// One call moves at most this much: the sizes the calls take are 32 bits.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

}  // namespace

const NativeFile::Handle NativeFile::kNone = INVALID_HANDLE_VALUE;

NativeFile::NativeFile(Handle handle, std::filesystem::path path)
    : handle_(handle), path_(std::move(path)) {}

NativeFile::~NativeFile() {
  if (isOpen()) CloseHandle(handle_);
}

NativeFile::NativeFile(NativeFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), path_(std::move(other.path_)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
  if (this != &other) {
    if (isOpen()) CloseHandle(handle_);
    handle_ = std::exchange(other.handle_, kNone);
    path_ = std::move(other.path_);
  }
  return *this;
}

void NativeFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kLargestPiece));
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), piece, &written, nullptr)) {
      throw failure("write", path_, GetLastError());
    }
    bytes.remove_prefix(written);
  }
}

std::size_t NativeFile::read(char* buffer, std::size_t size) {
  DWORD count = 0;
  const DWORD wanted = static_cast<DWORD>(std::min(size, kLargestPiece));
  if (!ReadFile(handle_, buffer, wanted, &count, nullptr)) {
    throw failure("read", path_, GetLastError());
  }
  return count;
}

void NativeFile::rewind() {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) {
    throw failure("rewind", path_, GetLastError());
  }
}

void NativeFile::truncate() {
  rewind();
  if (!SetEndOfFile(handle_)) throw failure("empty", path_, GetLastError());
}

void NativeFile::flushToDisk() {
  if (!FlushFileBuffers(handle_)) throw failure("flush", path_, GetLastError());
}

void NativeFile::lockExclusive() {
  // The whole range a file can have; waits while another run holds it.
  OVERLAPPED whole{};
  if (!LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD error = GetLastError();
    // A file system without byte-range locks keeps no two runs apart.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return;
    throw failure("lock", path_, error);
  }
}

void NativeFile::reserve(std::uint64_t bytes) {
  // The allocation, not the end of the file: the old content stays as long
  // as it is not overwritten. An allocation below the file's size would cut
  // the file, so only a larger one is asked for.
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_, &size)) throw failure("reserve space for", path_, GetLastError());
  if (bytes <= static_cast<std::uint64_t>(size.QuadPart)) return;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes);
  if (!SetFileInformationByHandle(handle_, FileAllocationInfo, &allocation, sizeof allocation)) {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_INVALID_PARAMETER) {
      return;
    }
    throw failure("reserve space for", path_, error);
  }
}

void NativeFile::resize(std::uint64_t bytes) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes);
  if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) {
    throw failure("resize", path_, GetLastError());
  }
}

void NativeFile::close() {
  if (!isOpen()) return;
  if (!CloseHandle(std::exchange(handle_, kNone))) throw failure("close", path_, GetLastError());
}

}  // namespace accbridge::platform
