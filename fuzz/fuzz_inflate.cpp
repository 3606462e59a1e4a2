// The decoder of compressed answers (gzip, deflate).
//
// Input: one byte choosing the coding, the piece size and the mode, then the
// body. Mode "as sent": the body is decoded in pieces and must give what a
// one-shot decoding written here with zlib gives (the same content, or a
// failure alike): a gzip body is whole only as whole members one after
// another, a deflate body only as one whole stream with nothing after it.
// Mode "round trip": the body is the content, compressed here (gzip,
// zlib-wrapped or raw deflate); it must decode to itself, and fail when cut
// anywhere before its end or followed by a stray byte, which the failure
// counts. A failure never hands on bytes that are not the start of the
// content.

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/http/inflate_decoder.h"
#include "support/fuzz_support.h"

using namespace accbridge::platform;
using accbridge::fuzz::fail;

namespace {

struct Decoded {
  bool whole = false;
  std::string content;
  std::string failure;  // the decoder's message when not whole
};

// The body decoded in pieces of `piece` bytes by the code under test.
Decoded inPieces(Compression coding, std::string_view body, std::size_t piece) {
  Decoded result;
  try {
    InflateDecoder decoder(coding, [&](std::string_view bytes) { result.content.append(bytes); });
    for (std::size_t at = 0; at < body.size(); at += piece) decoder.feed(body.substr(at, piece));
    decoder.finish();
    result.whole = true;
  } catch (const DecodingError& error) {
    result.failure = error.what();
  }
  return result;
}

// One zlib stream over the rest of `body`, all output at once; false when
// it does not end. Leaves `body` at the first byte after the stream.
bool inflateOne(std::string_view& body, int window, std::string& content) {
  z_stream stream{};
  if (inflateInit2(&stream, window) != Z_OK) fail("inflateInit2");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  int result = Z_OK;
  std::vector<unsigned char> out(1 << 16);
  while (result == Z_OK) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    result = inflate(&stream, Z_NO_FLUSH);
    content.append(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
    if (result == Z_BUF_ERROR && stream.avail_out != 0) break;  // input used up
    if (result == Z_BUF_ERROR) result = Z_OK;
  }
  body.remove_prefix(body.size() - stream.avail_in);
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

Decoded oneShot(Compression coding, std::string_view body) {
  Decoded result;
  if (coding == Compression::kGzip) {
    do {
      if (!inflateOne(body, 16 + MAX_WBITS, result.content)) return result;
    } while (!body.empty());
    result.whole = true;
    return result;
  }
  if (body.size() < 2) return result;
  const auto first = static_cast<unsigned char>(body[0]);
  const auto second = static_cast<unsigned char>(body[1]);
  const bool zlib = (first & 0x0f) == 8 && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
  result.whole = inflateOne(body, zlib ? MAX_WBITS : -MAX_WBITS, result.content) && body.empty();
  return result;
}

std::string compressed(std::string_view content, int window, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    fail("deflateInit2");
  }
  std::string out(deflateBound(&stream, content.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) fail("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void checkPrefix(const Decoded& decoded, std::string_view content, const char* what) {
  FUZZ_CHECK(decoded.content.size() <= content.size() &&
                 content.compare(0, decoded.content.size(), decoded.content) == 0,
             what);
}

void asSent(Compression coding, std::string_view body, std::size_t piece) {
  const Decoded expected = oneShot(coding, body);
  const Decoded got = inPieces(coding, body, piece);
  FUZZ_CHECK(got.whole == expected.whole, "whole in pieces iff whole at once");
  if (expected.whole) FUZZ_CHECK(got.content == expected.content, "the same content");
  // Whatever came before a failure is a start of what a whole decoding gives.
  if (!got.whole) checkPrefix(got, expected.content, "a failure gives a start of the content");
}

void roundTrip(int wrapping, std::string_view content, std::size_t piece, std::uint8_t choice) {
  const int windows[] = {16 + MAX_WBITS, MAX_WBITS, -MAX_WBITS};
  const Compression coding = wrapping == 0 ? Compression::kGzip : Compression::kDeflate;
  const std::string body = compressed(content, windows[wrapping], choice % 10);
  const Decoded whole = inPieces(coding, body, piece);
  FUZZ_CHECK(whole.whole && whole.content == content, "a whole stream decodes to its content");
  const std::size_t cut = body.size() * choice / 256;
  const Decoded cutShort = inPieces(coding, std::string_view(body).substr(0, cut), piece);
  FUZZ_CHECK(!cutShort.whole, "a stream cut before its end fails");
  checkPrefix(cutShort, content, "a cut stream gives a start of its content");
  const Decoded trailing = inPieces(coding, body + static_cast<char>(choice), piece);
  FUZZ_CHECK(!trailing.whole, "a byte after the end fails");
  FUZZ_CHECK(trailing.content == content, "a byte after the end keeps the content before it");
  FUZZ_CHECK(trailing.failure == std::string("the ") + codingName(coding) +
                                     "-compressed body has 1 byte after the end of its "
                                     "compressed stream",
             "a byte after the end is named as such");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  const std::uint8_t choice = data[1];
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t piece = 1 + ((mode >> 3) % 8) * ((mode >> 3) % 8) * 37;
  if ((mode & 4) == 0) {
    asSent((mode & 1) ? Compression::kDeflate : Compression::kGzip, body, piece);
  } else {
    roundTrip((mode & 3) % 3, body, piece, choice);
  }
  return 0;
}
