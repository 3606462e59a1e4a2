// The device or pipe an output names, opened for writing before anything is
// sent.

#include <windows.h>

#include "platform/files/files.h"
#include "platform/files/staged_file.h"
#include "platform/files/system_path_win32.h"
#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

// Opens an output that already exists for direct writing, or puts new content in place through a
// staged file. OPEN_EXISTING makes a name that stands for nothing fail instead of creating a file
// there.
NativeFile openDevice(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Read first, since building the message may call Windows again and change the last error.
    const DWORD error = GetLastError();
    throw FileOpenError(
        "cannot open for writing: " + describeWindowsError(error),
        error == ERROR_ACCESS_DENIED ? FileOpenError::Cause::denied : FileOpenError::Cause::other);
  }
  return NativeFile(handle, path);
}

void writeFreshFile(const std::filesystem::path& target, std::string_view bytes) {
  StagedFile staged(target.parent_path());
  staged.write(bytes);
  // The target's name is touched only here, after every byte is written.
  staged.replace(target, StagedFile::Flush::none);
}

}  // namespace accbridge::platform
