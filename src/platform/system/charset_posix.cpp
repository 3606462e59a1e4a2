#include "platform/system/charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "text/utf8.h"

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
  iconv_t handle() const { return handle_; }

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

// "U+010D" for the UTF-8 character that starts at `offset`, "byte 0xC4" for a
// byte that starts none.
std::string describeCharacter(std::string_view utf8, std::size_t offset) {
  char text[16];
  if (const auto sequence = text::decodeUtf8At(utf8, offset)) {
    std::snprintf(text, sizeof text, "U+%04lX", static_cast<unsigned long>(sequence->codePoint));
  } else {
    std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned char>(utf8[offset]));
  }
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

namespace {

// iconv keeps a charset's shift state between calls and leaves a character
// cut by the end of a piece unconverted (EINVAL), so each piece continues
// where the last stopped.
class IconvDecoder : public CharsetDecoder {
 public:
  explicit IconvDecoder(const std::string& charset) : converter_("UTF-8", charset.c_str()) {}
  bool valid() const { return converter_.valid(); }

  bool decode(std::string_view bytes, std::string& out) override {
    if (failed_) return false;
    totalIn_ += bytes.size();
    if (carry_.empty()) return convert(bytes, out);
    std::string joined = carry_ + std::string(bytes);
    carry_.clear();
    return convert(joined, out);
  }

  bool finish(std::string& out) override {
    if (failed_ || !carry_.empty()) return fail();
    char buffer[64];
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    if (iconv(converter_.handle(), nullptr, nullptr, &to, &toLeft) ==
        static_cast<std::size_t>(-1)) {
      return fail();
    }
    out.append(buffer, sizeof buffer - toLeft);
    totalOut_ += sizeof buffer - toLeft;
    // decodeCharset gives its conversion room for four bytes a byte and
    // sixteen more; a text that needs more does not decode there.
    return totalOut_ <= totalIn_ * 4 + 16 || fail();
  }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }

  bool convert(std::string_view bytes, std::string& out) {
    auto* in = const_cast<char*>(bytes.data());  // iconv's signature is not const-correct
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
      char buffer[16384];
      char* to = buffer;
      std::size_t toLeft = sizeof buffer;
      const std::size_t result = iconv(converter_.handle(), &in, &inLeft, &to, &toLeft);
      out.append(buffer, sizeof buffer - toLeft);
      totalOut_ += sizeof buffer - toLeft;
      if (result != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      if (errno == EINVAL) {
        carry_.assign(in, inLeft);
        return true;
      }
      return fail();
    }
    return true;
  }

  IconvConverter converter_;
  std::string carry_;
  std::uint64_t totalIn_ = 0;
  std::uint64_t totalOut_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<CharsetDecoder> CharsetDecoder::open(const std::string& charset) {
  auto decoder = std::make_unique<IconvDecoder>(charset);
  if (!decoder->valid()) return nullptr;
  return decoder;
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
