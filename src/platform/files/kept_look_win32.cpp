#include "platform/files/kept_look_win32.h"

#include <aclapi.h>

#include <cstring>
#include <memory>
#include <optional>

#include "platform/files/files.h"
#include "platform/files/native_file.h"
#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

namespace {

// How the file is shown and indexed. Read-only never comes this far (a
// read-only file refuses to be replaced), and the archive flag says that
// the content is new, as it is.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

struct AccessList {
  std::unique_ptr<void, LocalFreer> descriptor;  // owns `list`
  PACL list = nullptr;
  bool isProtected = false;  // takes nothing from its folder
};

std::optional<AccessList> accessListOf(HANDLE file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  AccessList result;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                      &result.list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  result.descriptor.reset(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    result.isProtected = (control & SE_DACL_PROTECTED) != 0;
  }
  return result;
}

// The same entries in the same order: a file created in the old one's
// folder usually has exactly what it inherited from there.
bool sameEntries(const AccessList& left, const AccessList& right) {
  if (left.isProtected != right.isProtected) return false;
  if (left.list == nullptr || right.list == nullptr) return left.list == right.list;
  ACL_SIZE_INFORMATION leftSize{};
  ACL_SIZE_INFORMATION rightSize{};
  if (!GetAclInformation(left.list, &leftSize, sizeof leftSize, AclSizeInformation) ||
      !GetAclInformation(right.list, &rightSize, sizeof rightSize, AclSizeInformation)) {
    return false;
  }
  return leftSize.AceCount == rightSize.AceCount &&
         leftSize.AclBytesInUse == rightSize.AclBytesInUse &&
         std::memcmp(left.list + 1, right.list + 1, leftSize.AclBytesInUse - sizeof(ACL)) == 0;
}

void keepAttributes(HANDLE old, HANDLE staged) {
  FILE_BASIC_INFO was{};
  FILE_BASIC_INFO is{};
  if (!GetFileInformationByHandleEx(old, FileBasicInfo, &was, sizeof was) ||
      !GetFileInformationByHandleEx(staged, FileBasicInfo, &is, sizeof is)) {
    return;
  }
  const DWORD kept = was.FileAttributes & kKeptAttributes;
  if ((is.FileAttributes & kKeptAttributes) == kept) return;
  FILE_BASIC_INFO change{};  // times of 0 stay as they are
  change.FileAttributes = (is.FileAttributes & ~kKeptAttributes) | kept;
  if (change.FileAttributes == 0) change.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(staged, FileBasicInfo, &change, sizeof change)) {
    throw FileError(describeWindowsError(GetLastError()));
  }
}

void keepAccessList(HANDLE old, HANDLE staged) {
  // An old access list that may not be read (or a file system without
  // any, such as FAT) leaves the new file with what its folder gives.
  const std::optional<AccessList> was = accessListOf(old);
  if (!was || was->list == nullptr) return;
  const std::optional<AccessList> is = accessListOf(staged);
  if (is && sameEntries(*was, *is)) return;
  // Inherited entries stay marked as such; unprotected, the list keeps
  // taking what its folder passes down.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | (was->isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const DWORD error =
      SetSecurityInfo(staged, SE_FILE_OBJECT, what, nullptr, nullptr, was->list, nullptr);
  if (error != ERROR_SUCCESS) {
    throw FileError(describeWindowsError(error) + " (the permissions of the file cannot be kept)");
  }
}

// Attributes and permissions are open to every holder: no sharing refuses
// this.
NativeFile openToLook(const std::wstring& target, DWORD access) {
  return NativeFile(
      CreateFileW(target.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr),
      std::filesystem::path(target));
}

}  // namespace

void keepLookOf(const std::wstring& target, HANDLE staged) {
  NativeFile old = openToLook(target, READ_CONTROL | FILE_READ_ATTRIBUTES);
  const bool mayReadAccessList = old.isOpen();
  if (!mayReadAccessList) old = openToLook(target, FILE_READ_ATTRIBUTES);
  if (!old.isOpen()) return;  // nothing there: a new output
  keepAttributes(old.handle(), staged);
  if (mayReadAccessList) keepAccessList(old.handle(), staged);
}

}  // namespace accbridge::platform
