#pragma once

// Conversions between UTF-8 and the other character sets this program meets:
// a charset that a server declares, and the system's ANSI code page.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace accbridge::platform {

// Thrown when text cannot be written in the wanted character set.
class CharsetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether decodeCharset knows the charset of that name. A label it does not
// know (a server's typo, or a name such as "utf8mb4" taken from a database)
// is read as UTF-8, like a response that names no charset.
bool isKnownCharset(const std::string& charset);

// Decodes bytes in the named charset (as an HTTP header names it) to UTF-8.
// Gives nothing when the charset is unknown or the bytes do not decode.
std::optional<std::string> decodeCharset(std::string_view bytes, const std::string& charset);

// decodeCharset over bytes that arrive in pieces: the pieces' texts joined are
// exactly what decodeCharset gives for the whole, and the decoding fails
// exactly when decodeCharset would give nothing.
class CharsetDecoder {
 public:
  // Nothing when the charset is unknown.
  static std::unique_ptr<CharsetDecoder> open(const std::string& charset);
  virtual ~CharsetDecoder() = default;
  // Appends the text of the bytes, up to a character that may go on in the
  // next piece. False when they do not decode; the decoder is then spent.
  virtual bool decode(std::string_view bytes, std::string& out) = 0;
  // The bytes have ended; false when what was given does not decode.
  virtual bool finish(std::string& out) = 0;
};

// UTF-8 text in the system's ANSI code page: on Windows the one the system
// uses, elsewhere the build's ACCBRIDGE_ANSI_CODEPAGE. A character that the
// code page lacks throws CharsetError; it is never replaced by a look-alike or
// a question mark, so the caller never receives text that silently differs.
std::string encodeAnsi(std::string_view utf8);

}  // namespace accbridge::platform
