/*
 * Checks that compressed HTTP bodies decode to the same content however their bytes are split, and
 * that cut, damaged or overlong ones fail with DecodingError. The streams are made by zlib itself
 * from repeatable sample text, then fed piece by piece to a decoder that hands its output to a
 * callback. finish() has to follow the last piece, since only then can a cut body be told from one
 * still arriving. The later tests read the coding names of a header value and undo several codings
 * stacked on each other.
 */
#include "platform/http/inflate_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/http/content_coding.h"

namespace accbridge::platform {
namespace {

enum class Wrapping { kGzip, kZlib, kRaw };

// A body compressed by zlib itself, as a server would send it.
std::string compressed(const std::string& content, Wrapping wrapping) {
  // zlib selects the framing by this number: 16 added to the window size writes a gzip header and
  // trailer, the plain size a zlib header and Adler-32, and a negative size bare deflate data with
  // no header or checksum.
  const int window = wrapping == Wrapping::kGzip   ? 16 + MAX_WBITS
                     : wrapping == Wrapping::kZlib ? MAX_WBITS
                                                   : -MAX_WBITS;
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives an upper limit for the compressed size, so a single deflate call with
  // Z_FINISH can complete the stream. The unused rest is cut off below by total_out.
  std::string out(deflateBound(&stream, content.size()) + 64, '\0');
  // next_in may be a pointer to non-const data, but deflate only reads from it, so the cast does
  // not endanger the content.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Text with repeats and noise, so that the stream has several blocks and
// decodes to more than one output piece.
std::string sampleContent(std::size_t size, unsigned seed = 7) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so each run tests
  // the same bytes. Another seed gives different content, which keeps joined members
  // distinguishable.
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    text += "<Ntry><Amt Ccy=\"EUR\">" + std::to_string(random() % 100000) + "</Amt></Ntry>\n";
    text += static_cast<char>(random() % 256);
  }
  text.resize(size);
  return text;
}

// Zlib and raw streams both map to kDeflate, so the decoder is not told which of the two it gets
// and has to find out from the data.
Compression codingOf(Wrapping wrapping) {
  return wrapping == Wrapping::kGzip ? Compression::kGzip : Compression::kDeflate;
}

// Feeds the body in pieces of `piece` bytes; gives the content, or throws.
std::string decoded(Compression coding, const std::string& body, std::size_t piece) {
  std::string content;
  InflateDecoder decoder(coding, [&](std::string_view bytes) { content.append(bytes); });
  // Each piece is a temporary string that is gone after the call, so the decoder must have used or
  // copied the bytes by the time feed() returns.
  for (std::size_t at = 0; at < body.size(); at += piece) decoder.feed(body.substr(at, piece));
  decoder.finish();
  return content;
}

const Wrapping kWrappings[] = {Wrapping::kGzip, Wrapping::kZlib, Wrapping::kRaw};

TEST(InflateDecoderTest, WholeStreamsDecodeInAnyPieceSize) {
  const std::string content = sampleContent(300 * 1024);
  for (const Wrapping wrapping : kWrappings) {
    const std::string body = compressed(content, wrapping);
    // The sizes run from pieces that split headers and trailers to the whole body in one call.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{17}, std::size_t{1000},
          std::size_t{16384}, std::size_t{65536}, body.size()}) {
      if (piece == 1 && wrapping != Wrapping::kRaw) continue;  // slow, raw covers it
      SCOPED_TRACE("wrapping " + std::to_string(static_cast<int>(wrapping)) + ", piece " +
                   std::to_string(piece));
      EXPECT_EQ(decoded(codingOf(wrapping), body, piece), content);
    }
  }
}

TEST(InflateDecoderTest, EmptyContentAndEmptyPieces) {
  for (const Wrapping wrapping : kWrappings) {
    // Compressing nothing still gives a few bytes of framing, so this is a complete stream without
    // content and not an empty body.
    const std::string body = compressed("", wrapping);
    std::string content;
    InflateDecoder decoder(codingOf(wrapping), [&](std::string_view b) { content.append(b); });
    decoder.feed("");
    decoder.feed(body);
    // An empty piece after the end of the stream must not count as stray data.
    decoder.feed("");
    decoder.finish();
    EXPECT_EQ(content, "");
  }
}

// The contents are joined without a seam, and an empty member in the middle does not end the body.
// Pieces of 5 bytes split each member's header, which takes at least 10.
TEST(InflateDecoderTest, GzipMembersFollowingEachOtherAreOneBody) {
  const std::string first = sampleContent(70000, 1);
  const std::string second = sampleContent(5000, 2);
  const std::string body = compressed(first, Wrapping::kGzip) + compressed("", Wrapping::kGzip) +
                           compressed(second, Wrapping::kGzip);
  for (const std::size_t piece : {std::size_t{5}, std::size_t{4096}, body.size()}) {
    EXPECT_EQ(decoded(Compression::kGzip, body, piece), first + second);
  }
}

TEST(InflateDecoderTest, EveryCutBeforeTheEndFailsAndGivesOnlyAPrefix) {
  const std::string content = sampleContent(3000);
  for (const Wrapping wrapping : kWrappings) {
    const std::string whole = compressed(content, wrapping);
    // A second gzip member cut short is as incomplete as the first.
    const std::string body =
        wrapping == Wrapping::kGzip ? whole + compressed(content, wrapping) : whole;
    // Cuts are tried at each byte for the first 40, where the header lies, and at every third byte
    // after that to save time. A cut at 0 is a body without any bytes, which must fail as well.
    for (std::size_t cut = 0; cut < body.size(); cut += (cut < 40 ? 1 : 3)) {
      if (cut == whole.size() && wrapping == Wrapping::kGzip) continue;  // one whole member
      SCOPED_TRACE("wrapping " + std::to_string(static_cast<int>(wrapping)) + ", cut at " +
                   std::to_string(cut) + " of " + std::to_string(body.size()));
      std::string got;
      InflateDecoder decoder(codingOf(wrapping), [&](std::string_view b) { got.append(b); });
      // Outside the expectation on purpose: running out of bytes is no error for feed(), only for
      // finish().
      decoder.feed(body.substr(0, cut));
      EXPECT_THROW(decoder.finish(), DecodingError);
      // The content is doubled because a cut in the second gzip member comes after one full copy
      // has been delivered. What was handed over by then must be a correct beginning.
      EXPECT_EQ((content + content).compare(0, got.size(), got), 0);
    }
  }
}

TEST(InflateDecoderTest, BytesAfterTheEndFail) {
  const std::string content = sampleContent(2000);
  for (const Wrapping wrapping : kWrappings) {
    // The trailers include zero padding, a line break and the first one or two bytes of a gzip
    // header. For gzip the latter could begin another member, but none follows, so the body still
    // fails.
    for (const std::string trailer :
         {std::string("x"), std::string(1, '\0'), std::string(8, '\0'), std::string("\x1f"),
          std::string("\x1f\x8b"), std::string("\r\n")}) {
      SCOPED_TRACE("wrapping " + std::to_string(static_cast<int>(wrapping)) + ", trailer of " +
                   std::to_string(trailer.size()));
      const std::string body = compressed(content, wrapping) + trailer;
      for (const std::size_t piece : {std::size_t{1}, body.size()}) {
        EXPECT_THROW(decoded(codingOf(wrapping), body, piece), DecodingError);
      }
    }
  }
}

TEST(InflateDecoderTest, StrayBytesAfterTheEndAreCountedInTheFailure) {
  const std::string content = sampleContent(2000);
  const std::string member = compressed("next", Wrapping::kGzip);
  struct Case {
    Wrapping wrapping;
    std::string trailer;
    std::string count;
  };
  // A lone 0x1f might start another member and is only known to be stray at the end, yet it has to
  // be counted. In "\x1f\x1f\x8b" the first byte already breaks the header, so the valid pair
  // behind it starts nothing and all 3 bytes count. One byte is worded in the singular.
  const Case cases[] = {
      {Wrapping::kGzip, "\r\n", "2 bytes"},
      {Wrapping::kGzip, std::string(1, '\0'), "1 byte"},
      {Wrapping::kGzip, "\x1f", "1 byte"},
      {Wrapping::kGzip, "\x1f\x1f\x8b", "3 bytes"},
      // Once stray bytes came, a member after them is stray too.
      {Wrapping::kGzip, "\r\n" + member, std::to_string(2 + member.size()) + " bytes"},
      {Wrapping::kZlib, "\r\n", "2 bytes"},
      {Wrapping::kRaw, std::string(3, '\0'), "3 bytes"},
  };
  for (const Case& c : cases) {
    const Compression coding = codingOf(c.wrapping);
    const std::string body = compressed(content, c.wrapping) + c.trailer;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}, body.size()}) {
      SCOPED_TRACE(c.count + " in pieces of " + std::to_string(piece));
      std::string got;
      InflateDecoder decoder(coding, [&](std::string_view bytes) { got.append(bytes); });
      // Feeding is outside the try block, so stray bytes must not throw here. The failure waits
      // for finish(), when the total over all pieces is known.
      for (std::size_t at = 0; at < body.size(); at += piece) decoder.feed(body.substr(at, piece));
      try {
        decoder.finish();
        // Does not return from the test, unlike FAIL, so the content check below and the remaining
        // pieces still run.
        ADD_FAILURE() << "stray bytes were taken for part of the body";
      } catch (const DecodingError& error) {
        EXPECT_EQ(std::string(error.what()), std::string("the ") + codingName(coding) +
                                                 "-compressed body has " + c.count +
                                                 " after the end of its compressed stream");
      }
      // The content before the stray bytes has been delivered in full, even though the body as a
      // whole is refused.
      EXPECT_EQ(got, content);
    }
  }
}

// Flips one bit in each stored check while the compressed data stays intact, so only comparing the
// checks can reveal it. Gzip ends in four bytes of CRC-32 and four of length, hence the offsets 8
// and 1 from the end. Raw deflate carries no check and has no case here.
TEST(InflateDecoderTest, AFailedCheckFails) {
  const std::string content = sampleContent(5000);
  std::string gzip = compressed(content, Wrapping::kGzip);
  std::string crc = gzip, length = gzip;
  crc[crc.size() - 8] ^= 0x01;        // the CRC-32 of the content
  length[length.size() - 1] ^= 0x01;  // its length modulo 2^32
  std::string adler = compressed(content, Wrapping::kZlib);
  adler[adler.size() - 1] ^= 0x01;
  EXPECT_THROW(decoded(Compression::kGzip, crc, 512), DecodingError);
  EXPECT_THROW(decoded(Compression::kGzip, length, 512), DecodingError);
  EXPECT_THROW(decoded(Compression::kDeflate, adler, 512), DecodingError);
}

TEST(InflateDecoderTest, DataOfAnotherKindFails) {
  const std::string plain = "<Document>plain text</Document>";
  EXPECT_THROW(decoded(Compression::kGzip, plain, 4), DecodingError);
  // Raw deflate has no signature, so the text cannot be turned away by its first bytes alone; it
  // has to fail as data that does not decode or never reaches its end.
  EXPECT_THROW(decoded(Compression::kDeflate, plain, 4), DecodingError);
  // A zlib stream is not gzip.
  EXPECT_THROW(decoded(Compression::kGzip, compressed(plain, Wrapping::kZlib), 4), DecodingError);
}

TEST(InflateDecoderTest, TheFailureNamesTheCoding) {
  const std::string body = compressed(sampleContent(100), Wrapping::kGzip);
  try {
    // The missing byte is the last one of the trailer, so all of the compressed data is there and
    // the body still counts as incomplete.
    decoded(Compression::kGzip, body.substr(0, body.size() - 1), 7);
    FAIL() << "a cut stream was taken whole";
  } catch (const DecodingError& error) {
    EXPECT_EQ(std::string(error.what()),
              "the gzip-compressed body ended before the end of its compressed stream");
  }
}

// Names are matched without regard to case, "x-gzip" means gzip, and empty entries and "identity"
// add nothing. The result keeps the order of the header, which is the order in which the codings
// were applied.
TEST(ContentCodingTest, NamesAreReadAsHttpWritesThem) {
  using C = Compression;
  const std::vector<C> none;
  EXPECT_EQ(contentCodings(""), none);
  EXPECT_EQ(contentCodings("identity"), none);
  EXPECT_EQ(contentCodings(" Identity ,, "), none);
  EXPECT_EQ(contentCodings("gzip"), std::vector<C>{C::kGzip});
  EXPECT_EQ(contentCodings("GZip"), std::vector<C>{C::kGzip});
  EXPECT_EQ(contentCodings("x-gzip"), std::vector<C>{C::kGzip});
  EXPECT_EQ(contentCodings("deflate"), std::vector<C>{C::kDeflate});
  EXPECT_EQ(contentCodings("deflate,\tgzip"), (std::vector<C>{C::kDeflate, C::kGzip}));
  EXPECT_EQ(contentCodings("identity, gzip"), std::vector<C>{C::kGzip});
  // One unknown name refuses the whole list, as "gzip, br" shows, and so does a parameter. The
  // last entry consists of known names only and is refused for stacking too many.
  for (const char* refused : {"br", "zstd", "compress", "gzip, br", "x-bzip2", "gzip;q=1",
                              "gzip, gzip, gzip, gzip, gzip, gzip"}) {
    SCOPED_TRACE(refused);
    EXPECT_THROW(contentCodings(refused), DecodingError);
  }
}

TEST(ContentCodingTest, ARefusedCodingIsNamedPrintably) {
  try {
    contentCodings("br\x01\xff");
    FAIL() << "br was accepted";
  } catch (const DecodingError& error) {
    // The two unprintable bytes each appear as a question mark, so text from a server cannot put
    // control characters into the message.
    EXPECT_EQ(std::string(error.what()),
              "the answer is compressed as \"br??\", which was not asked for (only gzip, "
              "deflate)");
  }
}

TEST(ContentCodingTest, StackedCodingsAreUndoneLastAppliedFirst) {
  const std::string content = sampleContent(100000);
  // "deflate, gzip": deflate applied first, then gzip over it.
  const std::string body = compressed(compressed(content, Wrapping::kZlib), Wrapping::kGzip);
  for (const std::size_t piece : {std::size_t{3}, body.size()}) {
    std::string got;
    // The codings are given in the order they were applied, and BodyDecoding undoes them from the
    // last to the first: gzip, then deflate.
    BodyDecoding decoding({Compression::kDeflate, Compression::kGzip},
                          [&](std::string_view bytes) { got.append(bytes); });
    for (std::size_t at = 0; at < body.size(); at += piece) decoding.feed(body.substr(at, piece));
    decoding.finish();
    EXPECT_EQ(got, content);
    // Counts the bytes as they arrived, not those of the decoded content.
    EXPECT_EQ(decoding.received(), body.size());
  }
  // The inner stream cut inside a whole outer one is still a cut body.
  const std::string inner = compressed(content, Wrapping::kZlib);
  // The outer gzip stream is complete and passes its own checks, so the cut only shows if finish()
  // also asks the inner decoder whether its stream ended.
  const std::string cutInside = compressed(inner.substr(0, inner.size() / 2), Wrapping::kGzip);
  BodyDecoding decoding({Compression::kDeflate, Compression::kGzip}, [](std::string_view) {});
  decoding.feed(cutInside);
  EXPECT_THROW(decoding.finish(), DecodingError);
}

TEST(ContentCodingTest, WithoutCodingsTheBodyPassesAsItIs) {
  std::string got;
  // With no codings there is no stream whose end could be missing, so finish() accepts the body
  // wherever it stops.
  BodyDecoding decoding({}, [&](std::string_view bytes) { got.append(bytes); });
  decoding.feed("plain ");
  decoding.feed("body");
  decoding.finish();
  EXPECT_EQ(got, "plain body");
}

}  // namespace
}  // namespace accbridge::platform
