#include "platform/charset.h"

#include <iconv.h>

#include <cstdio>

namespace accbridge::platform {

namespace {

// One iconv conversion descriptor, closed when it goes out of scope.
class IconvConverter {
 public:
  IconvConverter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~IconvConverter() {
    if (valid()) iconv_close(handle_);
  }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole input. On failure gives nothing and leaves in
  // `stoppedAt` the offset of the first byte that could not be converted.
  std::optional<std::string> convert(std::string_view bytes, std::size_t& stoppedAt) {
    std::string result(bytes.size() * 4 + 16, '\0');
    auto* in = const_cast<char*>(bytes.data());  // iconv's signature is not const-correct
    std::size_t inLeft = bytes.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const bool converted =
        iconv(handle_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    stoppedAt = bytes.size() - inLeft;
    // Stateful charsets may still owe a shift back to their initial state.
    if (!converted ||
        iconv(handle_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    result.resize(result.size() - outLeft);
    return result;
  }

 private:
  iconv_t handle_;
};

// "U+010D" for the UTF-8 character that starts at `offset`.
std::string describeCharacter(std::string_view utf8, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(utf8[offset]);
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  unsigned long codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
  for (int i = 1; i < length && offset + i < utf8.size(); ++i) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[offset + i]) & 0x3Fu);
  }
  char text[16];
  std::snprintf(text, sizeof text, "U+%04lX", codePoint);
  return text;
}

}  // namespace

bool isKnownCharset(const std::string& charset) {
  return IconvConverter("UTF-8", charset.c_str()).valid();
}

std::optional<std::string> decodeCharset(std::string_view bytes, const std::string& charset) {
  IconvConverter converter("UTF-8", charset.c_str());
  if (!converter.valid()) return std::nullopt;
  std::size_t stoppedAt = 0;
  return converter.convert(bytes, stoppedAt);
}

std::string encodeAnsi(std::string_view utf8) {
  // Without //TRANSLIT iconv refuses a character that the target lacks
  // instead of writing an approximation.
  const char* codePage = ACCBRIDGE_ANSI_CODEPAGE_DEFAULT;
  IconvConverter converter(codePage, "UTF-8");
  if (!converter.valid()) {
    throw CharsetError(std::string("the ANSI code page ") + codePage + " is not available");
  }
  std::size_t stoppedAt = 0;
  auto encoded = converter.convert(utf8, stoppedAt);
  if (!encoded) {
    if (stoppedAt >= utf8.size()) {
      throw CharsetError(std::string("the text cannot be written in the ANSI code page ") +
                         codePage);
    }
    throw CharsetError(describeCharacter(utf8, stoppedAt) +
                       " cannot be written in the ANSI code page " + codePage);
  }
  return *encoded;
}

}  // namespace accbridge::platform
