#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/kept_look_win32.h"
#include "platform/files/sharing_retry_win32.h"
#include "platform/files/staged_file.h"
#include "platform/files/system_path_win32.h"
#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

namespace {

// Tries for a free random name a few times; two runs drawing the same 64
// bits is not a thing that happens.
constexpr int kAttempts = 16;

FileOpenError::Cause causeOf(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return FileOpenError::Cause::missing;
  }
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    return FileOpenError::Cause::exists;
  }
  // Controlled Folder Access and a folder's permissions both answer
  // "access denied"; a write-protected medium answers its own error.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
    return FileOpenError::Cause::denied;
  }
  return FileOpenError::Cause::other;
}

FileOpenError openFailure(const char* action, const std::filesystem::path& path, DWORD error) {
  return FileOpenError(std::string("cannot ") + action + " '" + pathToUtf8(path) +
                           "': " + describeWindowsError(error),
                       causeOf(error));
}

// Renames the open file over `target` through its handle, so that it is
// never closed and unrenamed: a sweep by another run could delete it then.
bool renameOpenFile(HANDLE file, const std::wstring& target, bool replace = true) {
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size())) != FALSE;
}

// Thrown through InterruptCleanup::placing when the target's name is taken,
// so that the staged file stays registered for removal.
struct NameTaken {};

// Marks the open file for deletion when its last handle is closed.
bool deleteOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose) != FALSE;
}

}  // namespace

StagedFile::StagedFile(const std::filesystem::path& folder) {
  // The console handler waits from before the file exists until it knows
  // the file: an interruption in between would leave it behind.
  withoutInterruption([&] {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::filesystem::path name = folder / newStagedFileName();
      // No FILE_SHARE_DELETE while the run lives: another run's sweep cannot
      // delete the file, and tells from the sharing violation that it is
      // live. DELETE access lets the run itself rename or delete it through
      // the handle, READ_CONTROL and WRITE_DAC (its creator's as its owner)
      // give it the access list of the file it replaces. CREATE_NEW makes and
      // opens it in one step, with no moment in which it exists unheld.
      const HANDLE file = CreateFileW(systemPath(name).c_str(),
                                      GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                                      FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (causeOf(error) == FileOpenError::Cause::exists) continue;
        throw openFailure("create", name, error);
      }
      file_ = NativeFile(file, name);
      cleanup_.emplace(name, file);
      return;
    }
    throw FileOpenError("cannot find a free name for a staged file in '" + pathToUtf8(folder) + "'",
                        FileOpenError::Cause::other);
  });
}

StagedFile::~StagedFile() {
  if (placed_ || !file_.isOpen()) return;
  if (deleteOnClose(file_.handle())) return;  // the handle's close deletes it
  const std::filesystem::path name = file_.path();
  // Forgotten by the console handler before the handle is closed: a closed
  // handle's value may be given to another file.
  cleanup_.reset();
  file_ = NativeFile();
  DeleteFileW(systemPath(name).c_str());
}

void StagedFile::write(std::string_view bytes) { file_.write(bytes); }

void StagedFile::replace(const std::filesystem::path& target, Flush flush) {
  const std::wstring name = systemPath(target);
  keepLookOf(name, file_.handle());
  // The data first: MOVEFILE_WRITE_THROUGH would flush only a move made as
  // a copy, and a rename that reaches the disk before the data would leave
  // an empty or partial file where a whole one was after a power loss.
  if (flush == Flush::toDisk) file_.flushToDisk();
  cleanup_->placing([&] {
    const DWORD error =
        retryWhileHeld([&] { return renameOpenFile(file_.handle(), name); },
                       [&](DWORD error) { return isHeldByAnother(error, name, DELETE); });
    if (error != ERROR_SUCCESS) throw FileError(describeWindowsError(error));
  });
  placed_ = true;
  file_.close();
}

bool StagedFile::placeAsNew(const std::filesystem::path& target) {
  file_.flushToDisk();
  const std::wstring name = systemPath(target);
  try {
    cleanup_->placing([&] {
      if (renameOpenFile(file_.handle(), name, false)) return;
      const DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) throw NameTaken{};
      throw FileError(describeWindowsError(error));
    });
  } catch (const NameTaken&) {
    return false;
  }
  placed_ = true;
  file_.close();
  return true;
}

void removeLeftoverStagedFiles(const std::filesystem::path& folder) noexcept {
  try {
    const std::filesystem::path pattern = folder / L"~accbridge-*.part";
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(systemPath(pattern).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      const std::filesystem::path name(found.cFileName);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      if (!isStagedFileName(pathToUtf8(name))) continue;
      // A live run's file refuses with a sharing violation: it is left alone.
      DeleteFileW(systemPath(folder / name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  } catch (...) {
    // What cannot be looked at stays; the next run may try again.
  }
}

NativeFile openScratchFile() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    throw FileError("cannot find the temporary folder: " + describeWindowsError(GetLastError()));
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path name = std::filesystem::path(folder) / newStagedFileName();
    // Deleted by the system when closed, or when the run ends however it
    // ends; never C's tmpfile(), which msvcrt makes in the drive's root.
    const HANDLE file =
        CreateFileW(systemPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) return NativeFile(file, name);
    const DWORD error = GetLastError();
    if (causeOf(error) != FileOpenError::Cause::exists) throw openFailure("create", name, error);
  }
  throw FileError("cannot find a free name in the temporary folder");
}

NativeFile openForRewriting(const std::filesystem::path& path) {
  const std::wstring name = systemPath(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  // OPEN_EXISTING, not CREATE_ALWAYS: the old content stays until the whole
  // new one is in hand. The sharing that msvcrt's own fopen grants.
  const DWORD error = retryWhileHeld(
      [&] {
        file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
      },
      [&](DWORD error) { return isHeldByAnother(error, name, GENERIC_WRITE); });
  if (error != ERROR_SUCCESS) throw openFailure("open for writing", path, error);
  return NativeFile(file, path);
}

void requireReplaceable(const std::filesystem::path& target) {
  const std::wstring name = systemPath(target);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    throw FileError(describeWindowsError(ERROR_ACCESS_DENIED) + " (the file is read-only)");
  }
  // Renaming over a file opens it for deletion. Opened so now, sharing
  // everything, it is refused by exactly what would refuse the rename: a
  // program that holds it without FILE_SHARE_DELETE (a spreadsheet program
  // shares a file it shows for reading only), or the lack of permission to
  // delete it (the file's own, or the folder's to delete what it holds).
  NativeFile probe;
  const DWORD error = retryWhileHeld(
      [&] {
        const HANDLE file = CreateFileW(name.c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        probe = NativeFile(file, target);
        return true;
      },
      [&](DWORD error) { return isHeldByAnother(error, name, DELETE); });
  // A file gone meanwhile leaves its name free: the staged file is placed.
  if (error == ERROR_SUCCESS || causeOf(error) == FileOpenError::Cause::missing) return;
  const std::string reason = describeWindowsError(error);
  if (isHeldByAnother(error, name, DELETE)) {
    throw FileError(reason + " Another program still holds the file.");
  }
  if (error == ERROR_ACCESS_DENIED) {
    throw NotReplaceable(reason + " (replacing the file needs the permission to delete it)");
  }
  throw FileError(reason);
}

std::string notWritableHint() {
  return " or may be protected by Windows (Controlled Folder Access)";
}

}  // namespace accbridge::platform
