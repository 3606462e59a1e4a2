#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/final_path_win32.h"
#include "platform/files/native_file.h"
#include "platform/files/output_entry.h"
#include "platform/files/system_path_win32.h"
#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

namespace {

using Kind = OutputEntry::Kind;

// How many links one after another are followed; the system itself gives up
// after 63 reparse points on one path.
constexpr int kMostLinks = 32;

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

// Opened for its attributes alone, which no other program's sharing refuses;
// FILE_FLAG_BACKUP_SEMANTICS lets a folder open too. Without following, a
// link is opened itself, not the file it names.
NativeFile openEntry(const std::wstring& name, const std::filesystem::path& path, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return NativeFile(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, flags, nullptr),
                    path);
}

bool attributesOf(const NativeFile& file, FILE_ATTRIBUTE_TAG_INFO& info) {
  return file.isOpen() &&
         GetFileInformationByHandleEx(file.handle(), FileAttributeTagInfo, &info, sizeof info);
}

Kind kindOf(const NativeFile& file, DWORD attributes) {
  const DWORD type = GetFileType(file.handle());
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return Kind::device;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::folder : Kind::regular;
}

// A symbolic link's reparse data, as FSCTL_GET_REPARSE_POINT gives it (the
// layout of REPARSE_DATA_BUFFER, which only the driver kit's headers carry).
struct SymbolicLinkData {
  ULONG tag;
  USHORT dataLength;
  USHORT reserved;
  USHORT substituteOffset;
  USHORT substituteLength;
  USHORT printOffset;
  USHORT printLength;
  ULONG flags;
};

// What a symbolic link names, read from the link itself: for a link whose
// target is missing, or on a volume whose final paths the system cannot name.
std::filesystem::path linkTarget(const NativeFile& link) {
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  if (!DeviceIoControl(link.handle(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &size, nullptr)) {
    throw FileError(describeWindowsError(GetLastError()));
  }
  SymbolicLinkData data{};
  if (size < sizeof data) throw FileError(describeWindowsError(ERROR_INVALID_REPARSE_DATA));
  std::memcpy(&data, buffer.data(), sizeof data);
  const auto name = [&](USHORT offset, USHORT length) {
    if (sizeof data + offset + length > size) {
      throw FileError(describeWindowsError(ERROR_INVALID_REPARSE_DATA));
    }
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer.data() + sizeof data + offset, length);
    return text;
  };
  // The name as the user gave it; the one the system substitutes is in the
  // NT namespace ("\??\C:\...").
  std::wstring target = name(data.printOffset, data.printLength);
  if (target.empty()) {
    target = name(data.substituteOffset, data.substituteLength);
    if (target.rfind(L"\\??\\", 0) == 0) target[1] = L'\\';
  }
  if ((data.flags & SYMLINK_FLAG_RELATIVE) != 0) return link.path().parent_path() / target;
  return target;
}

// What stands at a path that cannot be opened even for its attributes (a
// file waiting to be deleted, or permissions): the folder listing's word.
OutputEntry fromListing(const std::wstring& name, const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Something there that may not even be looked at: what replacing it
    // meets tells the rest.
    return {isMissing(GetLastError()) ? Kind::missing : Kind::regular, path};
  }
  return {(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::folder : Kind::regular, path};
}

OutputEntry examine(const std::filesystem::path& path, int linksLeft) {
  // NUL, COM1 or a pipe is never opened here: opening a pipe would take one
  // of its connections, and a serial port would be held.
  if (isDevicePath(path)) return {Kind::device, path};
  const std::wstring name = systemPath(path);
  const NativeFile entry = openEntry(name, path, false);
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!attributesOf(entry, info)) {
    const DWORD error = GetLastError();
    if (isMissing(error)) return {Kind::missing, path};
    return fromListing(name, path);
  }
  // Symbolic links and junctions are links; other reparse points (cloud
  // placeholders, deduplicated files) are the files they stand for.
  const bool reparse = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!reparse || (info.ReparseTag != IO_REPARSE_TAG_SYMLINK &&
                   info.ReparseTag != IO_REPARSE_TAG_MOUNT_POINT)) {
    return {kindOf(entry, info.FileAttributes), path};
  }
  // A junction names a folder, whether it is there or not.
  if (info.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT) return {Kind::folder, path};
  if (linksLeft == 0) throw FileError(describeWindowsError(ERROR_CANT_RESOLVE_FILENAME));
  // The system follows the link, as opening the path for writing would.
  const NativeFile followed = openEntry(name, path, true);
  FILE_ATTRIBUTE_TAG_INFO named{};
  if (attributesOf(followed, named)) {
    if (const auto final = finalPathOf(followed.handle())) {
      return {kindOf(followed, named.FileAttributes), *final};
    }
  }
  return examine(linkTarget(entry), linksLeft - 1);
}

}  // namespace

OutputEntry examineOutput(const std::filesystem::path& path) {
  // A name longer than a file system's names (255 UTF-16 units on NTFS,
  // FAT and the shares of POSIX servers) can never be made: known now,
  // before anything is sent, as Linux's own lookup tells it.
  constexpr std::size_t kLongestName = 255;
  if (path.filename().native().size() > kLongestName) {
    throw FileError(describeWindowsError(ERROR_FILENAME_EXCED_RANGE));
  }
  return examine(path, kMostLinks);
}

}  // namespace accbridge::platform
