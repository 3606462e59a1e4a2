#include "platform/charset.h"

#include <windows.h>

#include <cstring>

#include "platform/wide_text_win32.h"

namespace accbridge::platform {

namespace {

std::optional<std::wstring> toWide(std::string_view bytes, UINT codePage) {
  if (bytes.empty()) return std::wstring();
  const int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      wide.data(), size);
  return wide;
}

// The code page Windows uses for a charset name that a server may declare.
std::optional<UINT> codePageFor(const std::string& charset) {
  if (charset == "iso-8859-1" || charset == "latin1") return 28591;
  if (charset == "iso-8859-2" || charset == "latin2") return 28592;
  if (charset.rfind("windows-", 0) == 0) {
    try {
      return static_cast<UINT>(std::stoul(charset.substr(8)));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (charset.rfind("cp", 0) == 0) {
    try {
      return static_cast<UINT>(std::stoul(charset.substr(2)));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (charset == "utf-16le") return 1200;
  return std::nullopt;
}

}  // namespace

bool isKnownCharset(const std::string& charset) { return codePageFor(charset).has_value(); }

std::optional<std::string> decodeCharset(std::string_view bytes, const std::string& charset) {
  const auto codePage = codePageFor(charset);
  if (!codePage) return std::nullopt;
  if (*codePage == 1200) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::wstring wide(bytes.size() / 2, L'\0');
    std::memcpy(wide.data(), bytes.data(), bytes.size());
    return utf8FromWide(wide);
  }
  const auto wide = toWide(bytes, *codePage);
  if (!wide) return std::nullopt;
  return utf8FromWide(*wide);
}

namespace {

// A single-byte code page decodes every byte on its own, so each piece is
// decoded as it comes. Any other (UTF-16, double-byte and stateful code
// pages) is kept until the end and decoded whole, as decodeCharset does.
class CodePageDecoder : public CharsetDecoder {
 public:
  CodePageDecoder(std::string charset, bool singleByte)
      : charset_(std::move(charset)), singleByte_(singleByte) {}

  bool decode(std::string_view bytes, std::string& out) override {
    if (failed_) return false;
    if (!singleByte_) {
      pending_.append(bytes);
      return true;
    }
    const auto text = decodeCharset(bytes, charset_);
    if (!text) return fail();
    out += *text;
    return true;
  }

  bool finish(std::string& out) override {
    if (failed_) return false;
    if (singleByte_ || pending_.empty()) return true;
    const auto text = decodeCharset(pending_, charset_);
    pending_.clear();
    if (!text) return fail();
    out += *text;
    return true;
  }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }

  std::string charset_;
  bool singleByte_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<CharsetDecoder> CharsetDecoder::open(const std::string& charset) {
  const auto codePage = codePageFor(charset);
  if (!codePage) return nullptr;
  CPINFO info{};
  const bool singleByte = *codePage != 1200 && GetCPInfo(*codePage, &info) && info.MaxCharSize == 1;
  return std::make_unique<CodePageDecoder>(charset, singleByte);
}

std::string encodeAnsi(std::string_view utf8) {
  const UINT codePage = GetACP();
  const auto wide = toWide(utf8, CP_UTF8);
  if (!wide) throw CharsetError("the text is not valid UTF-8");
  // A system set to use UTF-8 as its ANSI code page takes the text as it is;
  // that code page also refuses the flags below.
  if (codePage == CP_UTF8) return std::string(utf8);
  if (wide->empty()) return {};
  const int length = static_cast<int>(wide->size());
  // WC_NO_BEST_FIT_CHARS keeps Windows from writing a look-alike (c for č);
  // a character with no exact equivalent then takes the default character,
  // which lpUsedDefaultChar reports and we refuse.
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide->data(), length,
                                       nullptr, 0, nullptr, &usedDefault);
  if (size <= 0) {
    throw CharsetError("the text cannot be written in the ANSI code page " +
                       std::to_string(codePage));
  }
  std::string encoded(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide->data(), length, encoded.data(), size,
                      nullptr, &usedDefault);
  if (usedDefault) {
    throw CharsetError("the text holds a character that the ANSI code page " +
                       std::to_string(codePage) + " cannot represent");
  }
  return encoded;
}

}  // namespace accbridge::platform
