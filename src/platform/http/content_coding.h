#pragma once

// The content codings of an answer's body (its Content-Encoding header) and
// their undoing, for the HTTPS client. Only codings whose end can be checked
// are asked for, so that a compressed body cut short is a failed transfer,
// never a shorter file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/inflate_decoder.h"

namespace accbridge::platform {

// The Accept-Encoding every request carries.
inline constexpr const char* kAcceptedCodings = "gzip, deflate";

// The codings a Content-Encoding value names, in the order the server applied
// them; `identity` adds none. Throws DecodingError for a coding that was not
// asked for (br, zstd, compress, anything unknown), which could not be
// undone, or checked, here.
std::vector<Compression> contentCodings(std::string_view contentEncoding);

// The codings as the trace names them, e.g. "gzip" or "deflate, gzip".
std::string codingList(const std::vector<Compression>& codings);

// Undoes a body's codings, last applied first, as its pieces arrive.
class BodyDecoding {
 public:
  BodyDecoding(const std::vector<Compression>& codings, InflateDecoder::Output output);

  // Throws DecodingError as InflateDecoder::feed does.
  void feed(std::string_view encoded);
  // Throws DecodingError unless every coding's stream reached its end.
  void finish();
  // How many encoded bytes were fed.
  std::uint64_t received() const { return received_; }

 private:
  // stages_[0] takes the body as it came; each hands its output to the next.
  std::vector<std::unique_ptr<InflateDecoder>> stages_;
  InflateDecoder::Output first_;  // where the body goes in: stages_[0], or the output itself
  std::uint64_t received_ = 0;
};

}  // namespace accbridge::platform
