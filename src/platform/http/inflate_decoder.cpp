#include "platform/http/inflate_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace accbridge::platform {

namespace {

constexpr std::size_t kOutputPiece = 64 * 1024;
constexpr std::size_t kMaxInputStep = std::size_t{1} << 30;
constexpr int kGzipWindow = 16 + MAX_WBITS;  // zlib's way of asking for the gzip wrapper
constexpr int kZlibWindow = MAX_WBITS;
constexpr int kRawWindow = -MAX_WBITS;
// Every gzip member starts so (RFC 1952).
constexpr std::string_view kGzipMagic = "\x1f\x8b";

// A zlib header: method 8 (deflate), a window of at most 32 KiB, and the two
// bytes a multiple of 31. A raw stream from any sane encoder cannot start so:
// its first byte would be a stored block with non-zero padding bits.
bool startsZlibHeader(unsigned char first, unsigned char second) {
  return (first & 0x0f) == 8 && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

}  // namespace

const char* codingName(Compression compression) {
  return compression == Compression::kGzip ? "gzip" : "deflate";
}

// One zlib inflate stream, set up once the wrapping is known.
class InflateDecoder::Stream {
 public:
  Stream(Compression compression, Output output)
      : compression_(compression), output_(std::move(output)), piece_(kOutputPiece) {
    if (compression_ == Compression::kGzip) open(kGzipWindow);
  }
  ~Stream() {
    if (open_) inflateEnd(&zlib_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  void feed(std::string_view encoded) {
    if (!open_) {
      const std::size_t taken = std::min(encoded.size(), 2 - sniffed_.size());
      sniffed_.append(encoded.substr(0, taken));
      encoded.remove_prefix(taken);
      if (sniffed_.size() < 2) return;
      // Deflate is told from its first two bytes: a zlib header, or raw.
      open(startsZlibHeader(static_cast<unsigned char>(sniffed_[0]),
                            static_cast<unsigned char>(sniffed_[1]))
               ? kZlibWindow
               : kRawWindow);
      inflateBytes(sniffed_);
    }
    inflateBytes(encoded);
  }

  void finish() const {
    if (!ended_) fail("ended before the end of its compressed stream");
    const std::uint64_t stray = strayBytes_ + nextStart_.size();
    if (stray > 0) {
      fail("has " + std::to_string(stray) + (stray == 1 ? " byte" : " bytes") +
           " after the end of its compressed stream");
    }
  }

 private:
  // zlib counts its input in 32 bits: a larger piece goes in in steps.
  void inflateBytes(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t step = std::min(bytes.size(), kMaxInputStep);
      zlib_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
      zlib_.avail_in = static_cast<uInt>(step);
      inflateInput();
      bytes.remove_prefix(step);
    }
  }

  void open(int window) {
    if (inflateInit2(&zlib_, window) != Z_OK) fail("could not be decoded: out of memory");
    open_ = true;
  }

  // Runs inflate until the input is used up and no decoded bytes wait.
  void inflateInput() {
    for (;;) {
      if (ended_) {
        if (zlib_.avail_in == 0 || !startNextMember()) return;
      }
      zlib_.next_out = piece_.data();
      zlib_.avail_out = static_cast<uInt>(piece_.size());
      const int result = inflate(&zlib_, Z_NO_FLUSH);
      const std::size_t produced = piece_.size() - zlib_.avail_out;
      if (produced > 0) output_(std::string_view(reinterpret_cast<char*>(piece_.data()), produced));
      if (result == Z_STREAM_END) {
        ended_ = true;
      } else if (result == Z_BUF_ERROR) {
        return;  // every byte taken; the stream goes on in the next piece
      } else if (result != Z_OK) {
        fail(result == Z_MEM_ERROR ? "could not be decoded: out of memory"
             : result == Z_NEED_DICT
                 ? "needs a preset dictionary"
                 : std::string("is not valid ") + codingName(compression_) + " data (" +
                       (zlib_.msg != nullptr ? zlib_.msg : "broken stream") + ")");
      } else if (zlib_.avail_in == 0 && zlib_.avail_out != 0) {
        return;
      }
    }
  }

  // Bytes after a gzip member that start as a member does are the next one
  // (RFC 1952 allows several). Anything else, and anything after a deflate
  // stream's end, is stray: a server's CR LF or padding is counted to the end
  // of the body, so that finish() can say how many bytes followed instead of
  // calling them a broken member. True when a next member has started.
  bool startNextMember() {
    if (compression_ == Compression::kGzip && strayBytes_ == 0) {
      // The two bytes that tell may arrive in different pieces.
      while (nextStart_.size() < kGzipMagic.size() && zlib_.avail_in > 0) {
        nextStart_ += static_cast<char>(*zlib_.next_in++);
        --zlib_.avail_in;
      }
      if (nextStart_.size() < kGzipMagic.size()) return false;
      if (nextStart_ == kGzipMagic) {
        nextStart_.clear();
        restartWithMagic();
        return true;
      }
    }
    strayBytes_ += nextStart_.size() + zlib_.avail_in;
    nextStart_.clear();
    zlib_.next_in += zlib_.avail_in;
    zlib_.avail_in = 0;
    return false;
  }

  // A new member whose first two bytes were already taken from the input.
  void restartWithMagic() {
    if (inflateReset(&zlib_) != Z_OK) fail("could not be decoded");
    ended_ = false;
    Bytef* const rest = zlib_.next_in;
    const uInt restSize = zlib_.avail_in;
    std::string magic(kGzipMagic);
    zlib_.next_in = reinterpret_cast<Bytef*>(magic.data());
    zlib_.avail_in = static_cast<uInt>(magic.size());
    inflateInput();
    zlib_.next_in = rest;
    zlib_.avail_in = restSize;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw DecodingError(std::string("the ") + codingName(compression_) + "-compressed body " +
                        what);
  }

  Compression compression_;
  Output output_;
  std::vector<unsigned char> piece_;
  z_stream zlib_{};
  bool open_ = false;
  bool ended_ = false;
  std::string sniffed_;    // deflate: the first bytes, until the wrapping is known
  std::string nextStart_;  // gzip: the first bytes after a member, until they tell
  std::uint64_t strayBytes_ = 0;
};

InflateDecoder::InflateDecoder(Compression compression, Output output)
    : stream_(std::make_unique<Stream>(compression, std::move(output))) {}

InflateDecoder::~InflateDecoder() = default;

void InflateDecoder::feed(std::string_view encoded) { stream_->feed(encoded); }

void InflateDecoder::finish() { stream_->finish(); }

}  // namespace accbridge::platform
