#include "platform/charset.h"

#include <iconv.h>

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

  // The whole input converted, or nothing when any byte cannot be converted.
  std::optional<std::string> convert(std::string_view bytes) {
    std::string result(bytes.size() * 4 + 16, '\0');
    auto* in = const_cast<char*>(bytes.data());  // iconv's signature is not const-correct
    std::size_t inLeft = bytes.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    if (iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    result.resize(result.size() - outLeft);
    return result;
  }

 private:
  iconv_t handle_;
};

std::optional<std::string> convert(const char* to, const char* from, std::string_view bytes) {
  IconvConverter converter(to, from);
  if (!converter.valid()) return std::nullopt;
  return converter.convert(bytes);
}

}  // namespace

std::optional<std::string> decodeCharset(std::string_view bytes, const std::string& charset) {
  return convert("UTF-8", charset.c_str(), bytes);
}

}  // namespace accbridge::platform
