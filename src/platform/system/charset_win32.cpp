#include "platform/system/charset.h"

#include <windows.h>

#include <array>
#include <cstring>

#include "platform/system/wide_text_win32.h"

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

// How much of the bytes at hand can be decoded now without changing what the
// whole text decodes to: never a character cut by the end of a piece.
class CharacterBoundary {
 public:
  enum class Kind { kSingleByte, kUtf16Le, kDoubleByte, kWhole };

  static CharacterBoundary forCodePage(UINT codePage) {
    if (codePage == 1200) return CharacterBoundary(Kind::kUtf16Le);
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) return CharacterBoundary(Kind::kWhole);
    if (info.MaxCharSize == 1) return CharacterBoundary(Kind::kSingleByte);
    // A double-byte code page names the bytes that start a two-byte
    // character; any other byte stands alone. Code pages with longer or
    // shifted sequences are decoded whole.
    if (info.MaxCharSize != 2) return CharacterBoundary(Kind::kWhole);
    CharacterBoundary boundary(Kind::kDoubleByte);
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
      for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte)
        boundary.leadBytes_[byte] = true;
    }
    return boundary;
  }

  std::size_t decodable(std::string_view bytes) const {
    switch (kind_) {
      case Kind::kSingleByte:
        return bytes.size();
      case Kind::kUtf16Le: {
        std::size_t end = bytes.size() & ~std::size_t{1};
        // A high surrogate waits for the low one that may open the next piece.
        if (end >= 2 && (static_cast<unsigned char>(bytes[end - 1]) & 0xFC) == 0xD8) end -= 2;
        return end;
      }
      case Kind::kDoubleByte: {
        std::size_t at = 0;
        while (at < bytes.size()) {
          const std::size_t length = leadBytes_[static_cast<unsigned char>(bytes[at])] ? 2 : 1;
          if (at + length > bytes.size()) break;
          at += length;
        }
        return at;
      }
      case Kind::kWhole:
        break;
    }
    return 0;
  }

 private:
  explicit CharacterBoundary(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::array<bool, 256> leadBytes_{};
};

// Decodes each piece up to its last whole character and carries the rest into
// the next; what a code page cannot split (see CharacterBoundary) is carried
// to the end and decoded whole, as decodeCharset does.
class CodePageDecoder : public CharsetDecoder {
 public:
  CodePageDecoder(std::string charset, CharacterBoundary boundary)
      : charset_(std::move(charset)), boundary_(boundary) {}

  bool decode(std::string_view bytes, std::string& out) override {
    if (failed_) return false;
    if (carry_.empty()) {
      const std::size_t ready = boundary_.decodable(bytes);
      if (!append(bytes.substr(0, ready), out)) return false;
      carry_.assign(bytes.substr(ready));
      return true;
    }
    carry_.append(bytes);
    const std::size_t ready = boundary_.decodable(carry_);
    if (!append(std::string_view(carry_).substr(0, ready), out)) return false;
    carry_.erase(0, ready);
    return true;
  }

  bool finish(std::string& out) override {
    if (failed_) return false;
    const bool decoded = append(carry_, out);
    carry_.clear();
    return decoded;
  }

 private:
  bool append(std::string_view bytes, std::string& out) {
    if (bytes.empty()) return true;
    const auto text = decodeCharset(bytes, charset_);
    if (!text) {
      failed_ = true;
      return false;
    }
    out += *text;
    return true;
  }

  std::string charset_;
  CharacterBoundary boundary_;
  std::string carry_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<CharsetDecoder> CharsetDecoder::open(const std::string& charset) {
  const auto codePage = codePageFor(charset);
  if (!codePage) return nullptr;
  return std::make_unique<CodePageDecoder>(charset, CharacterBoundary::forCodePage(*codePage));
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
