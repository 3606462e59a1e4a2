/*
 * Converts between UTF-16 and UTF-8 with two Win32 calls each way: the first, given no buffer,
 * only measures, and the second fills a string of that size.
 */
#include "platform/system/wide_text_win32.h"

#include <windows.h>

namespace accbridge::platform {

std::string utf8FromWide(std::wstring_view wide) {
  // A length of 0 is an error to the API, so empty text is answered here.
  if (wide.empty()) return {};
  // A view need not end in NUL, so its length is passed, and the measured size counts no
  // terminator.
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, result.data(), size, nullptr, nullptr);
  return result;
}

std::wstring wideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = static_cast<int>(utf8.size());
  // Without MB_ERR_INVALID_CHARS an ill-formed sequence is replaced, not
  // refused.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, result.data(), size);
  return result;
}

std::string utf8FromWide(const wchar_t* wide) {
  return wide == nullptr ? std::string() : utf8FromWide(std::wstring_view(wide));
}

}  // namespace accbridge::platform
