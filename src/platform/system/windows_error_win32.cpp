/*
 * Asks Windows for the message of an error code, converts it to UTF-8 and trims its end.
 */
#include "platform/system/windows_error_win32.h"

#include <memory>

#include "platform/system/wide_text_win32.h"

namespace accbridge::platform {

std::string describeWindowsError(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // FormatMessageW allocates the buffer itself and stores its address in `buffer`; LocalFree must
  // release it on each way out, a throwing conversion included.
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(buffer, &LocalFree);
  if (length == 0) return "error " + std::to_string(error);
  std::string text = utf8FromWide(std::wstring_view(buffer, length));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace accbridge::platform
