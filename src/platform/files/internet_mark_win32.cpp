#include "platform/files/internet_mark.h"

#include <windows.h>

#include <filesystem>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/system_path_win32.h"
#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

namespace {

// The stream's documented form, with the internet zone (3). A browser adds
// the address a download came from; an attachment came from none, so none
// is given.
constexpr std::string_view kMark = "[ZoneTransfer]\r\nZoneId=3\r\n";

bool hasNamedStreams(HANDLE file) {
  DWORD flags = 0;
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    // A volume that cannot say is asked through the stream itself.
    return true;
  }
  return (flags & FILE_NAMED_STREAMS) != 0;
}

// The answers of a file system or a share that has no named streams after
// all: the name with a colon is refused as a name, or the call as such.
bool meansNoStreams(DWORD error) {
  return error == ERROR_INVALID_NAME || error == ERROR_INVALID_PARAMETER ||
         error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

}  // namespace

void markAsFromInternet(const NativeFile& file) {
  if (!hasNamedStreams(file.handle())) return;
  // The stream of the file the handle holds: no other program can rename
  // or delete the file meanwhile, as it is held without FILE_SHARE_DELETE.
  const std::filesystem::path stream(file.path().native() + L":Zone.Identifier");
  const HANDLE handle = CreateFileW(systemPath(stream).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (meansNoStreams(error)) return;
    throw FileError("cannot create '" + pathToUtf8(stream) + "': " + describeWindowsError(error));
  }
  NativeFile marked(handle, stream);
  marked.write(kMark);
  // On the disk before the rename is: a power loss never leaves the file
  // under its final name with an empty mark.
  marked.flushToDisk();
  marked.close();
}

}  // namespace accbridge::platform
