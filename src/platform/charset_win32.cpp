#include "platform/charset.h"

#include <windows.h>

namespace accbridge::platform {

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The digits after `prefix` as a number, or 0 when the rest is not all digits.
UINT numberAfter(const std::string& text, std::size_t prefixLength) {
  if (text.size() <= prefixLength || text.size() > prefixLength + 5) return 0;
  UINT number = 0;
  for (std::size_t i = prefixLength; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    number = number * 10 + static_cast<UINT>(text[i] - '0');
  }
  return number;
}

// The Windows code page for a charset name as an HTTP header gives it (lower
// case), or 0 when there is none.
UINT codePageFor(const std::string& charset) {
  struct Named {
    const char* name;
    UINT codePage;
  };
  static constexpr Named kNamed[] = {
      {"utf-8", CP_UTF8},     {"utf8", CP_UTF8},       {"us-ascii", 20127},
      {"ascii", 20127},       {"latin1", 28591},       {"koi8-r", 20866},
      {"koi8-u", 21866},      {"shift_jis", 932},      {"shift-jis", 932},
      {"sjis", 932},          {"euc-jp", 20932},       {"gb2312", 936},
      {"gbk", 936},           {"gb18030", 54936},      {"big5", 950},
      {"euc-kr", 949},        {"ks_c_5601-1987", 949}, {"iso-8859-13", 28603},
      {"iso-8859-15", 28605},
  };
  for (const Named& named : kNamed) {
    if (charset == named.name) return named.codePage;
  }
  if (startsWith(charset, "windows-")) return numberAfter(charset, 8);
  if (startsWith(charset, "cp")) return numberAfter(charset, 2);
  if (startsWith(charset, "iso-8859-")) {
    const UINT part = numberAfter(charset, 9);
    return part >= 1 && part <= 9 ? 28590 + part : 0;
  }
  return 0;
}

std::wstring toWide(std::string_view bytes, UINT codePage) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int size =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (size <= 0) throw CharsetError("the text does not decode");
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), size);
  return wide;
}

std::string toUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) throw CharsetError("the text cannot be written as UTF-8");
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

std::optional<std::string> decodeCharset(std::string_view bytes, const std::string& charset) {
  const UINT codePage = codePageFor(charset);
  if (codePage == 0) return std::nullopt;
  try {
    return toUtf8(toWide(bytes, codePage));
  } catch (const CharsetError&) {
    return std::nullopt;
  }
}

std::string encodeAnsi(std::string_view utf8) {
  const UINT codePage = GetACP();
  const std::wstring wide = toWide(utf8, CP_UTF8);
  // A system set to use UTF-8 as its ANSI code page takes the text as it is;
  // that code page also refuses the flags below.
  if (codePage == CP_UTF8) return std::string(utf8);
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  // WC_NO_BEST_FIT_CHARS keeps Windows from writing a look-alike (c for č);
  // a character with no exact equivalent then takes the default character,
  // which lpUsedDefaultChar reports and we refuse.
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr,
                                       0, nullptr, &usedDefault);
  if (size <= 0) {
    throw CharsetError("the text cannot be written in the ANSI code page " +
                       std::to_string(codePage));
  }
  std::string encoded(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, encoded.data(), size,
                      nullptr, &usedDefault);
  if (usedDefault) {
    throw CharsetError("the text holds a character that the ANSI code page " +
                       std::to_string(codePage) + " cannot represent");
  }
  return encoded;
}

}  // namespace accbridge::platform
