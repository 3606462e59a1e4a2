#include "platform/files/system_path_win32.h"

#include <windows.h>

namespace accbridge::platform {

namespace {

// CreateDirectory's limit is MAX_PATH less room for an 8.3 file name; below
// it every call takes the path as it is.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

bool hasPrefix(const std::wstring& text, const wchar_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::wstring fullPathName(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;  // left to the call that uses it to refuse
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length + 1);
  }
}

}  // namespace

std::wstring systemPath(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  // Already in a form the system takes whole: "\\?\..." or a device "\\.\...".
  if (hasPrefix(native, L"\\\\?\\") || hasPrefix(native, L"\\\\.\\")) return native;
  // The relative part counts as well: the system makes the path absolute
  // against the current folder before it measures it.
  const std::wstring full = fullPathName(native);
  if (full.size() < kShortPathLimit) return native;
  // The extended form takes no "/", "." or ".." steps: GetFullPathName has
  // already turned those into the system's own reading of them.
  if (hasPrefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool isDevicePath(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  if (hasPrefix(native, L"\\\\?\\")) return false;
  // The system's own reading: a reserved name comes back as "\\.\NUL".
  return hasPrefix(fullPathName(native), L"\\\\.\\");
}

}  // namespace accbridge::platform
