#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/files/files.h"
#include "platform/files/sharing_retry_win32.h"
#include "platform/files/system_path_win32.h"
#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

namespace {

// How each kind of access is asked of the system. The file is opened by
// CreateFile, which has a flag for each need; the stream is made over the
// handle with a mode of plain "r", "w", "a" and "b". msvcrt.dll, the C
// runtime the program links, refuses the newer letters ("x", "e", "ccs=")
// that later runtimes and Wine accept.
struct AccessForm {
  DWORD rights;
  DWORD disposition;
  int descriptorFlags;
  const char* action;  // for the message
  bool waitForHolder;  // an output another process holds for a moment
};

AccessForm formOf(FileAccess access) {
  switch (access) {
    case FileAccess::read:
      return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY, "open", false};
    case FileAccess::write:
      return {GENERIC_WRITE, CREATE_ALWAYS, _O_BINARY, "open for writing", true};
    case FileAccess::append:
      // Without the right to write anywhere, every write lands at the end
      // of the file as it is then: appends of processes running at once
      // cannot overwrite one another, as a move to the end and a write made
      // as two steps can.
      return {FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, _O_APPEND | _O_BINARY,
              "open for appending", true};
  }
  return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY, "open", false};
}

// The modes are written out at each call, so that a scan of the sources can
// check every one of them.
std::FILE* streamOver(int descriptor, FileAccess access) {
  switch (access) {
    case FileAccess::read:
      return _fdopen(descriptor, "rb");
    case FileAccess::write:
      return _fdopen(descriptor, "wb");
    case FileAccess::append:
      return _fdopen(descriptor, "ab");
  }
  return nullptr;
}

FileOpenError::Cause causeOf(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return FileOpenError::Cause::missing;
  }
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    return FileOpenError::Cause::exists;
  }
  return FileOpenError::Cause::other;
}

// Windows' words for a refusal to write (or delete) a file, and for "access
// denied", which has several causes, the one that applies.
std::string writeRefusal(DWORD error, const std::wstring& name, DWORD access) {
  std::string text = describeWindowsError(error);
  if (error != ERROR_ACCESS_DENIED) return text;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return text + " The file is read-only.";
  }
  if (isHeldByAnother(error, name, access)) return text + " Another program still holds the file.";
  return text + " The folder may not be writable, or Windows may protect it.";
}

FileOpenError openFailure(const AccessForm& form, const std::filesystem::path& path, DWORD error) {
  const std::string reason = form.rights != GENERIC_READ
                                 ? writeRefusal(error, systemPath(path), form.rights)
                                 : describeWindowsError(error);
  return FileOpenError(
      std::string("cannot ") + form.action + " '" + pathToUtf8(path) + "': " + reason,
      causeOf(error));
}

// The sharing that msvcrt's own fopen grants: others may read and write.
// CREATE_ALWAYS with FILE_ATTRIBUTE_NORMAL is refused with "access denied"
// when the existing file is hidden or system; Windows wants the call to
// name those attributes. The output is then written all the same and keeps
// them: they say how the file is shown and do not protect it (read-only
// does, and stays a refusal).
HANDLE createFile(const std::wstring& name, const AccessForm& form) {
  const auto create = [&](DWORD attributes) {
    return CreateFileW(name.c_str(), form.rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       form.disposition, attributes, nullptr);
  };
  const HANDLE handle = create(FILE_ATTRIBUTE_NORMAL);
  if (handle != INVALID_HANDLE_VALUE || form.disposition != CREATE_ALWAYS ||
      GetLastError() != ERROR_ACCESS_DENIED) {
    return handle;
  }
  constexpr DWORD kShown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kShown) == 0 ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return create(attributes & kShown);
}

}  // namespace

FileStream openFile(const std::filesystem::path& path, FileAccess access) {
  const AccessForm form = formOf(access);
  const std::wstring name = systemPath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  const auto attempt = [&] {
    handle = createFile(name, form);
    return handle != INVALID_HANDLE_VALUE;
  };
  const auto held = [&](DWORD error) { return isHeldByAnother(error, name, form.rights); };
  const DWORD error = form.waitForHolder ? retryWhileHeld(attempt, held)
                                         : (attempt() ? ERROR_SUCCESS : GetLastError());
  if (error != ERROR_SUCCESS) throw openFailure(form, path, error);

  // From here on the descriptor, and then the stream, owns the handle.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), form.descriptorFlags);
  if (descriptor == -1) {
    CloseHandle(handle);
    throw openFailure(form, path, ERROR_TOO_MANY_OPEN_FILES);
  }
  FileStream file(streamOver(descriptor, access));
  if (!file) {
    _close(descriptor);
    throw openFailure(form, path, ERROR_NOT_ENOUGH_MEMORY);
  }
  return file;
}

// One WriteFile on the stream's own handle, before anything is buffered:
// the append-only handle puts it at the end in one piece.
void appendToFile(const std::filesystem::path& path, std::string_view bytes) {
  const FileStream file = openFile(path, FileAccess::append);
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.get())));
  DWORD written = 0;
  if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    throw FileError("cannot append to '" + pathToUtf8(path) +
                    "': " + describeWindowsError(GetLastError()));
  }
}

}  // namespace accbridge::platform
