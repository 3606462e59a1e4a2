/*
 * Checks how a suggested attachment name becomes a file name that Windows keeps as given, and how
 * such names are varied, compared and measured. attachmentFileName makes the first name from the
 * hint and the chosen extension; distinctFileName and markedFileName take a finished name and put
 * a number or a mark before its extension. nameKey gives equal keys to names that differ only in
 * case. Limits count UTF-16 units and include the extension, so room for an addition is taken from
 * the stem.
 */
#include "api/parser/attachment_name.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace accbridge::parser {
namespace {

// The count is of pieces, not bytes: 300 times the two-byte "\xC4\x8D" is 600 bytes but 300 UTF-16
// units.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t k = 0; k < times; ++k) text += piece;
  return text;
}

TEST(AttachmentName, TheHintBecomesANameWindowsKeepsAsGiven) {
  struct Case {
    // A view with an explicit length lets one hint carry a NUL in its middle; converted from a
    // plain literal it would stop at "a".
    std::string_view hint;
    std::string_view extension;
    std::string_view name;
  };
  using namespace std::string_view_literals;
  // Several rules can meet in one hint. In "x.pdf:Zone.Identifier" the colon is no separator and
  // becomes '_', then the last extension, ".Identifier", gives way to ".pdf", leaving
  // "x.pdf_Zone.pdf". In "con .pdf" the stem loses its trailing space and gains the '_' of a
  // device name, while in "con .tar.pdf" the space lies inside the stem and stays.
  const Case cases[] = {
      {"invoice.pdf", ".pdf", "invoice.pdf"},
      {"ra\xC4\x8Dun 7.pdf", ".pdf", "ra\xC4\x8Dun 7.pdf"},
      // Only the last component, whichever separator.
      {"../../x.pdf", ".pdf", "x.pdf"},
      {"C:\\x.pdf", ".pdf", "x.pdf"},
      {"a/b\\c.pdf", ".pdf", "c.pdf"},
      {"\\\\server\\share\\x.pdf", ".pdf", "x.pdf"},
      // Characters Windows refuses, or that reorder what the name shows.
      {"C:x.pdf", ".pdf", "C_x.pdf"},
      {"a:b.pdf", ".pdf", "a_b.pdf"},
      {"x.pdf:Zone.Identifier", ".pdf", "x.pdf_Zone.pdf"},
      {"a<b>c\"d|e?f*g.pdf", ".pdf", "a_b_c_d_e_f_g.pdf"},
      {"a\x01"
       "b\tc\x1F"
       "d\x7F.pdf",
       ".pdf", "a_b_c_d_.pdf"},
      {"a\0b.pdf"sv, ".pdf", "a_b.pdf"},
      {"x\xE2\x80\xAE"
       "fdp.pdf",
       ".pdf", "x_fdp.pdf"},
      // Bytes that are not UTF-8, one '_' each.
      {"\xFF\xFEx.pdf", ".pdf", "__x.pdf"},
      {"ra\xC4un.pdf", ".pdf", "ra_un.pdf"},
      {"\xED\xA0\x80.pdf", ".pdf", "___.pdf"},
      // Devices, with any extension and spaces before it.
      {"CON.pdf", ".pdf", "_CON.pdf"},
      {"con .pdf", ".pdf", "_con.pdf"},
      {"con .tar.pdf", ".pdf", "_con .tar.pdf"},
      {"nul", ".txt", "_nul.txt"},
      {"Aux.tar.pdf", ".pdf", "_Aux.tar.pdf"},
      {"prn.exe", ".bin", "_prn.bin"},
      {"COM1.pdf", ".pdf", "_COM1.pdf"},
      {"com0.pdf", ".pdf", "_com0.pdf"},
      {"lpt9.pdf", ".pdf", "_lpt9.pdf"},
      {"COM\xC2\xB9.pdf", ".pdf", "_COM\xC2\xB9.pdf"},
      {"lpt\xC2\xB3.pdf", ".pdf", "_lpt\xC2\xB3.pdf"},
      {"CONIN$.txt", ".txt", "_CONIN$.txt"},
      {"conout$.csv", ".csv", "_conout$.csv"},
      {"COM10.pdf", ".pdf", "COM10.pdf"},
      {"CONSOLE.pdf", ".pdf", "CONSOLE.pdf"},
      {"LPT.pdf", ".pdf", "LPT.pdf"},
      {"COM\xC2\xB4.pdf", ".pdf", "COM\xC2\xB4.pdf"},
      // The extension: the chosen one, or the hint's own spelling of it.
      {"invoice.pdf.exe", ".pdf", "invoice.pdf.pdf"},
      {"run.js", ".bin", "run.bin"},
      {"invoice", ".pdf", "invoice.pdf"},
      {"invoice.PDF", ".pdf", "invoice.pdf"},
      {"photo.JPEG", ".jpg", "photo.jpeg"},
      {"scan.Tiff", ".tif", "scan.tiff"},
      {"photo.jpeg", ".png", "photo.png"},
      {"invoice.pdf. ", ".pdf", "invoice.pdf"},
      {"invoice. .pdf", ".pdf", "invoice.pdf"},
      {"invoice .exe", ".bin", "invoice.bin"},
      // Nothing usable left.
      {"", ".bin", "prilog-7.bin"},
      {"..", ".pdf", "prilog-7.pdf"},
      {" . ", ".pdf", "prilog-7.pdf"},
      {"folder/", ".pdf", "prilog-7.pdf"},
      {".pdf", ".pdf", "prilog-7.pdf"},
      {"...pdf", ".pdf", "prilog-7.pdf"},
  };
  for (const Case& c : cases) {
    // The 7 shows up only in the fallback name, used when the hint leaves no stem, and no hint
    // here comes near the limit of 255.
    EXPECT_EQ(attachmentFileName(c.hint, c.extension, 7, 255), c.name) << c.hint;
  }
}

TEST(AttachmentName, ALongNameIsShortenedInItsStemCountingUtf16Units) {
  struct Case {
    // Owned strings, since repeated() returns temporaries that a view would outlive.
    std::string hint;
    std::size_t maxUnits;
    std::string name;
  };
  // With a limit of 255, ".pdf" leaves 251 units for the stem. That holds 125 emoji of two units,
  // and the odd unit stays unused. For "a" plus emoji, 83 pairs take 249 units and one more "a"
  // makes 250; the next emoji would reach 252. The '_' before a device name counts too: "_CON."
  // takes 5 units and leaves 246 for the rest.
  const Case cases[] = {
      {repeated("a", 300) + ".pdf", 255, repeated("a", 251) + ".pdf"},
      {repeated("\xC4\x8D", 300) + ".pdf", 255, repeated("\xC4\x8D", 251) + ".pdf"},
      // Two units each: the 126th would make 256.
      {repeated("\xF0\x9F\x98\x80", 300) + ".pdf", 255, repeated("\xF0\x9F\x98\x80", 125) + ".pdf"},
      {repeated("a\xF0\x9F\x98\x80", 100), 255, repeated("a\xF0\x9F\x98\x80", 83) + "a.pdf"},
      {"abcdefghijklmnopqrstuvwxyz.pdf", 16, "abcdefghijkl.pdf"},
      {"abcdefghij\xC4\x8D\xC4\x8D\xC4\x8Dxyz.PDF", 16, "abcdefghij\xC4\x8D\xC4\x8D.pdf"},
      // The cut leaves no trailing space or dot.
      {"abcdefghij. lmnop.pdf", 16, "abcdefghij.pdf"},
      {"CON." + repeated("x", 300) + ".pdf", 255, "_CON." + repeated("x", 246) + ".pdf"},
      {"", 16, "prilog-3.pdf"},
  };
  for (const Case& c : cases) {
    const std::string name = attachmentFileName(c.hint, ".pdf", 3, c.maxUnits);
    EXPECT_EQ(name, c.name) << c.hint;
    EXPECT_LE(utf16Units(name), c.maxUnits);
    // A cut inside a multi-byte character would leave a broken sequence, which the length check
    // alone would not notice.
    EXPECT_TRUE(text::isValidUtf8(name));
  }
}

TEST(AttachmentName, DistinctVariantsKeepTheExtensionAndTheBudget) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  struct Case {
    std::string name;
    unsigned n;
    std::size_t maxUnits;
    std::string variant;
  };
  // The number is added to the stem, never merged with one already there, and the stem gives up
  // just the room it needs. At 255, "-12.pdf" takes 7 units and leaves 248, exactly 124 emoji; at
  // 16, "-100.pdf" takes 8 and leaves eight letters. A name without an extension gets the number
  // at its end.
  const Case cases[] = {
      {"invoice.pdf", 2, 255, "invoice-2.pdf"},
      {"prilog-1.bin", 10, 255, "prilog-1-10.bin"},
      {"readme", 3, 255, "readme-3"},
      {"_CON.pdf", 2, 255, "_CON-2.pdf"},
      {repeated("a", 251) + ".pdf", 2, 255, repeated("a", 249) + "-2.pdf"},
      {repeated(emoji, 125) + ".pdf", 12, 255, repeated(emoji, 124) + "-12.pdf"},
      {"abcdefghijkl.pdf", 100, 16, "abcdefgh-100.pdf"},
  };
  for (const Case& c : cases) {
    const std::string variant = distinctFileName(c.name, c.n, c.maxUnits);
    EXPECT_EQ(variant, c.variant) << c.name;
    EXPECT_LE(utf16Units(variant), c.maxUnits);
  }
}

// The mark after which a name is saved once its numbers are used up: kept
// whole, before the extension, within the budget.
TEST(AttachmentName, AMarkedNameKeepsTheMarkTheExtensionAndTheBudget) {
  EXPECT_EQ(markedFileName("racun.pdf", "0a1b2c3d", 85), "racun-0a1b2c3d.pdf");
  // The hyphen and mark take 9 units and ".xlsx" 5, so 2 of the 16 remain for the stem. The mark
  // is never shortened to save more of the name.
  EXPECT_EQ(markedFileName("abcdefghijkl.xlsx", "0a1b2c3d", 16), "ab-0a1b2c3d.xlsx");
  EXPECT_EQ(markedFileName(repeated("\xC4\x8D", 80) + ".pdf", "0a1b2c3d", 85),
            repeated("\xC4\x8D", 72) + "-0a1b2c3d.pdf");
}

TEST(AttachmentName, KeysJoinNamesThatWindowsTakesForOne) {
  const std::string_view same[][2] = {
      {"Invoice.PDF", "invoice.pdf"},
      {"\xC4\x8C\xC4\x86\xC5\xBD\xC5\xA0\xC4\x90.pdf",
       "\xC4\x8D\xC4\x87\xC5\xBE\xC5\xA1\xC4\x91.pdf"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
      {"\xCE\xA3\xCE\xA9", "\xCF\x83\xCF\x89"},  // Greek
      {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91"},  // Cyrillic, with Ё
      {"\xC5\xB8", "\xC3\xBF"},                  // Ÿ ÿ
      {"\xCE\x86\xCE\x8F", "\xCE\xAC\xCF\x8E"},  // Greek with tonos
      {"\xE1\xBA\xA0", "\xE1\xBA\xA1"},          // Vietnamese
      {"\xD4\xB1", "\xD5\xA1"},                  // Armenian
      {"\xEF\xBC\xA1.pdf", "\xEF\xBD\x81.pdf"},  // full-width
  };
  for (const auto& pair : same) EXPECT_EQ(nameKey(pair[0]), nameKey(pair[1])) << pair[0];
  // Keys fold case and nothing else: accents stay, and "ß" is not spelled out as "ss". × and ÷ lie
  // 0x20 apart, like the upper and lower case letters around them, yet are no case pair.
  const std::string_view different[][2] = {
      {"a.pdf", "b.pdf"},        // other letters
      {"\xC3\x9F", "ss"},        // ß
      {"\xC4\x8D", "c"},         // č
      {"\xC3\x97", "\xC3\xB7"},  // × ÷
      {"a\xFF", "a\xFE"},        // bytes that are not UTF-8 stay as they are
  };
  for (const auto& pair : different) EXPECT_NE(nameKey(pair[0]), nameKey(pair[1])) << pair[0];
  // Pins the key itself, the lower-case form, where the pairs above only compare keys with each
  // other.
  EXPECT_EQ(nameKey("R\xC4\x8C-1.PDF"), "r\xC4\x8D-1.pdf");
}

TEST(AttachmentName, CountsUtf16Units) {
  struct Case {
    std::string_view text;
    std::size_t units;
  };
  // A character beyond the BMP counts two units, for its surrogate pair. Each byte that is not
  // valid UTF-8 counts one, so the cut-off emoji after "a" adds three and makes 4.
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xC4\x8D", 1},
      {"\xE2\x82\xAC", 1},
      {"\xF0\x9F\x98\x80", 2},
      {"\xFF", 1},
      {"a\xF0\x9F\x98", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16Units(c.text), c.units) << c.text;
}

}  // namespace
}  // namespace accbridge::parser
