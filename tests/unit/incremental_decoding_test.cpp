// Decoding in pieces gives exactly what decoding the whole gives, wherever
// the pieces end: the repair of broken UTF-8 and the charsets that answers
// declare.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/system/charset.h"
#include "text/utf8.h"

namespace accbridge {
namespace {

// Several entries end inside a character, such as the first three bytes of a four-byte one.
// Whether the rest will follow is unknown while feeding, so only finish() can settle them.
const std::string kBrokenUtf8[] = {
    "plain",
    "ok\x00mid\xff\xfe end \xc3( \xed\xa0\x80 \xf4\x90\x80\x80 \xc4\x8d\n",
    "\xf0\x9f\x98",
    "\xf0\x9f\x98\x80\xe2\x82",
    "\xe2\x82\xac\xe2",
    "\xc3\xc3\xa9\x80\x80",
    std::string("a\0b", 3),
};

TEST(IncrementalDecoding, RepairedUtf8InPiecesIsTheWholeRepaired) {
  for (const std::string& bytes : kBrokenUtf8) {
    const std::string whole = text::toValidUtf8(bytes);
    // The first piece takes every length, from nothing to the whole input, and the rest follows in
    // steps of one to three bytes, so a cut falls at every position inside a multi-byte sequence.
    for (std::size_t first = 0; first <= bytes.size(); ++first) {
      for (std::size_t piece = 1; piece <= 3; ++piece) {
        text::Utf8Repair repair;
        std::string out;
        repair.feed(std::string_view(bytes).substr(0, first), out);
        for (std::size_t at = first; at < bytes.size(); at += piece) {
          repair.feed(std::string_view(bytes).substr(at, piece), out);
        }
        repair.finish(out);
        EXPECT_EQ(out, whole) << testing::PrintToString(bytes) << " " << first << "/" << piece;
      }
    }
  }
}

// An unknown charset, a failed piece and a failed end all give no value.
std::optional<std::string> decodedInPieces(const std::string& bytes, const std::string& charset,
                                           std::size_t piece) {
  const auto decoder = platform::CharsetDecoder::open(charset);
  if (!decoder) return std::nullopt;
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    if (!decoder->decode(std::string_view(bytes).substr(at, piece), out)) return std::nullopt;
  }
  if (!decoder->finish(out)) return std::nullopt;
  return out;
}

// No expected texts are listed: decoding the whole sets the standard, and a failure there must be
// a failure in pieces too. The UTF-16 samples include a surrogate pair and an odd last byte, which
// small pieces split.
TEST(IncrementalDecoding, CharsetsInPiecesAreTheWholeDecoded) {
  const std::pair<std::string, std::string> cases[] = {
      {"windows-1250",
       "\xc8"
       "akovec \xe8\xe6\x9a"},
      {"windows-1250", "undefined \x81 byte"},
      {"iso-8859-2", "\xa9ibenik"},
      {"utf-16le", std::string("a\0\x0d\x01=\xd8\x00\xde", 8)},
      {"utf-16le", std::string("odd\0x", 5)},
      {"utf-16", std::string("\xff\xfe"
                             "a\0b\0",
                             6)},
      {"no-such-charset", "text"},
      {"windows-1250", ""},
  };
  for (const auto& [charset, bytes] : cases) {
    const auto whole = platform::decodeCharset(bytes, charset);
    // Going one past the size makes the loop run once even for empty input, where only finish() is
    // called.
    for (std::size_t piece = 1; piece <= bytes.size() + 1; ++piece) {
      EXPECT_EQ(decodedInPieces(bytes, charset, piece), whole) << charset << " piece " << piece;
    }
  }
}

}  // namespace
}  // namespace accbridge
