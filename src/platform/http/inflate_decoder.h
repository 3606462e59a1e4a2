#pragma once

// Undoes the gzip or deflate coding of an HTTP body as it arrives, and tells
// whether the compressed stream reached its end. HTTP's framing (a length,
// the chunks, or the connection's close) only says when the server stopped
// sending; the stream says whether what came is the whole content: a gzip
// member ends in the CRC-32 and the length of its content, a deflate stream
// in its final block (zlib-wrapped, followed by an Adler-32 checksum).

#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace accbridge::platform {

// The body is not what its coding says: broken or failing its check, cut
// before its end, or followed by bytes that belong to no stream.
class DecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Compression {
  kGzip,     // one or more gzip members one after another (RFC 1952)
  kDeflate,  // zlib-wrapped (RFC 1950), or raw deflate as some servers send it
};

class InflateDecoder {
 public:
  // Receives the decoded content, piece by piece, in order.
  using Output = std::function<void(std::string_view)>;

  InflateDecoder(Compression compression, Output output);
  ~InflateDecoder();
  InflateDecoder(const InflateDecoder&) = delete;
  InflateDecoder& operator=(const InflateDecoder&) = delete;

  // Decodes the next piece of the body. Throws DecodingError for data that
  // cannot be of the coding and for bytes after the stream's end.
  void feed(std::string_view encoded);
  // The body is over: throws DecodingError unless its stream ended.
  void finish();

 private:
  class Stream;
  std::unique_ptr<Stream> stream_;
};

// The coding's name as HTTP writes it.
const char* codingName(Compression compression);

}  // namespace accbridge::platform
