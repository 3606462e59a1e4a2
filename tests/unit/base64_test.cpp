/*
 * Tests decodeBase64Strict against literal cases and against text made by a small encoder of its
 * own, so that encoding and decoding are not checked by the same code. Each result carries either
 * bytes or a failure text, and the tests look at both. The global operator new is replaced for the
 * whole program to record the largest allocation while a flag is set; the last test uses this to
 * show that an oversized file is refused before a buffer for it is taken.
 */
#include "text/base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

// Every allocation of this program passes here, so that a test can tell the
// largest one a call made.
namespace {
// Set only around the call being measured, so that allocations of the test framework and of the
// test's own input do not count.
bool watching = false;
std::size_t largestAllocation = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (watching && size > largestAllocation) largestAllocation = size;
  // malloc may return null for a size of zero, while operator new must return a valid pointer or
  // throw, so one byte is asked for instead.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The blocks come from malloc above, so both forms of delete must be replaced to hand them back to
// free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace accbridge::text {
namespace {

std::string encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended where char is
    // signed, which would overwrite the other bits of the group.
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    for (std::size_t k = 0; k < 4; ++k) {
      // With r bytes left, r + 1 characters carry data and the rest is padding. For "A" (0x41) r
      // is 1: k = 0 and k = 1 both select index 16, 'Q', and k = 2 and 3 give '=', so the text is
      // "QQ==".
      text += k <= bytes.size() - i ? kAlphabet[group >> (18 - 6 * k) & 0x3F] : '=';
    }
  }
  return text;
}

// The text as an XML writer wraps it: a line end after every `width` characters.
std::string wrapped(const std::string& text, std::size_t width, std::string_view lineEnd) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); i += width) {
    lines += text.substr(i, width);
    lines += lineEnd;
  }
  return lines;
}

std::string everyByte() {
  std::string bytes;
  // Three rounds give 768 bytes, a multiple of 3. Cutting 0, 1 or 2 bytes off the front then
  // leaves 768, 767 or 766, which need no, one and two padding characters.
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  }
  return bytes;
}

constexpr std::size_t kNoLimit = 1 << 20;

TEST(Base64, DecodesWithWhiteSpaceAnywhere) {
  struct Case {
    std::string_view text;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"YQ==", "a"},
      {" Q\tQ\r\n=\n= \t", "A"},  // between the padding and after it too
      {"QUJD\r\nREVG\r\n", "ABCDEF"},
      {"\n\n\tQUJD   QUI=", "ABCAB"},
  };
  for (const Case& c : cases) {
    const Base64Decoded decoded = decodeBase64Strict(c.text, kNoLimit);
    EXPECT_EQ(decoded.failure, "") << c.text;
    EXPECT_EQ(decoded.bytes, c.bytes) << c.text;
  }
}

TEST(Base64, EveryByteValueRoundTripsWrappedOrNot) {
  const std::string bytes = everyByte();
  for (std::size_t cut = 0; cut < 3; ++cut) {  // each amount of padding
    const std::string content = bytes.substr(cut);
    const std::string text = encode(content);
    // A width of 3 puts white space inside the groups of four, not just between them as 76 and 64
    // do.
    for (const std::string& form :
         {text, wrapped(text, 76, "\r\n"), wrapped(text, 64, "\n"), wrapped(text, 3, "\t ")}) {
      const Base64Decoded decoded = decodeBase64Strict(form, kNoLimit);
      EXPECT_EQ(decoded.failure, "");
      EXPECT_EQ(decoded.bytes, content);
    }
  }
}

TEST(Base64, RefusesWhatIsNotStrictBase64) {
  struct Case {
    std::string_view text;
    std::string_view failure;
  };
  using namespace std::string_view_literals;
  // Offsets count white space too: the '-' after the line end is at 8, not 6. In "QR==" the 'R' is
  // 17, binary 010001, whose last four bits belong to no byte and must be zero.
  const Case cases[] = {
      {"abc", "the base64 text is not padded to a multiple of 4 characters"},
      {"QQ=", "the base64 text is not padded to a multiple of 4 characters"},
      {"QUJDQ\r\n", "the base64 text is not padded to a multiple of 4 characters"},
      {"ab=c", "the base64 text has '=' before its end at offset 2"},
      {"QQ==QQ==", "the base64 text has '=' before its end at offset 2"},
      {"Q===", "the base64 text has '=' before its end at offset 1"},
      {"====", "the base64 text has '=' before its end at offset 0"},
      {"ab==", "the base64 text has non-zero unused bits in its last group"},
      {"QR==", "the base64 text has non-zero unused bits in its last group"},
      {"QUJ=", "the base64 text has non-zero unused bits in its last group"},
      {"QUJD!", "the base64 text has a character outside its alphabet at offset 4"},
      {"QUJD\r\nQU-D", "the base64 text has a character outside its alphabet at offset 8"},
      {"QUJ_", "the base64 text has a character outside its alphabet at offset 3"},
      {"QU\vD", "the base64 text has a character outside its alphabet at offset 2"},
      {"QU\0D"sv, "the base64 text has a character outside its alphabet at offset 2"},
      {"QU\xC3\xA9", "the base64 text has a character outside its alphabet at offset 2"},
      {"", "the embedded file is empty"},
      {" \r\n\t ", "the embedded file is empty"},
  };
  for (const Case& c : cases) {
    const Base64Decoded decoded = decodeBase64Strict(c.text, kNoLimit);
    EXPECT_EQ(decoded.failure, c.failure) << c.text;
    EXPECT_EQ(decoded.bytes, "") << c.text;
  }
}

TEST(Base64, TheLimitIsTheLargestSizeDecoded) {
  const std::string text = encode("twenty bytes of data");
  // The 20 bytes encode to 28 characters, one of them padding. Counting 3 bytes for each group
  // without regard to the padding would give 21 and wrongly refuse the file at its exact limit.
  EXPECT_EQ(decodeBase64Strict(text, 20).bytes, "twenty bytes of data");
  EXPECT_EQ(decodeBase64Strict(text, 19).failure, "the embedded file is larger than 19 bytes");
  EXPECT_EQ(decodeBase64Strict(text, 10).failure, "the embedded file is larger than 10 bytes");
  const std::string mebibyte(std::size_t{1} << 20, 'x');
  EXPECT_EQ(decodeBase64Strict(encode(mebibyte + "y"), mebibyte.size()).failure,
            "the embedded file is larger than 1 MiB");
  EXPECT_EQ(decodeBase64Strict(encode(mebibyte), mebibyte.size()).bytes.size(), mebibyte.size());
}

TEST(Base64, AFileOverTheLimitIsRefusedBeforeItsMemoryIsTaken) {
  const std::string text = wrapped(encode(std::string(std::size_t{1} << 20, 'x')), 76, "\r\n");
  largestAllocation = 0;
  // The input is already built and the maximum reset at this point; the flag is cleared again
  // before the expectations, which may allocate.
  watching = true;
  const Base64Decoded decoded = decodeBase64Strict(text, 10);
  watching = false;
  EXPECT_EQ(decoded.failure, "the embedded file is larger than 10 bytes");
  // Leaves room for the failure text but not for the decoded mebibyte or a copy of the input.
  EXPECT_LT(largestAllocation, 100U);
}

}  // namespace
}  // namespace accbridge::text
