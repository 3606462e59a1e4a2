/*
 * Checks which extension attachmentType picks from a declared MIME type and the content's leading
 * bytes, and which note it adds when the two do not fit. The first table shows the order of
 * decision: a declared document type wins if the content bears its signature, otherwise the
 * content's own signature decides, and .bin is what remains. Text types are taken at their word. A
 * second test covers how the note quotes the type, and a third which spellings isSpellingOf takes
 * as the chosen extension.
 */
#include "api/parser/attachment_type.h"

#include <gtest/gtest.h>

namespace accbridge::parser {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
// The sv suffix keeps the full length of the literal. Without it the view would be measured up to
// the first NUL and end here after eight bytes, before IHDR.
constexpr std::string_view kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv;
constexpr std::string_view kJpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF"sv;
// These bytes confirm .xlsx or .ods when such a type is declared, but pick no extension by
// themselves: under application/octet-stream they give .bin.
constexpr std::string_view kZip = "PK\x03\x04\x14\0\0\0"sv;
constexpr std::string_view kProgram = "MZ\x90\0\x03\0\0\0"sv;
constexpr std::string_view kXlsx =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

TEST(AttachmentType, ChoosesADocumentExtensionFromTheTypeAndTheContent) {
  struct Case {
    std::string_view mimeCode;
    std::string_view content;
    std::string_view extension;
    // Owns its text because one row builds the note by concatenation; a string_view would point
    // into a temporary that is gone before the loop runs.
    std::string note;
  };
  const Case cases[] = {
      // Declared document types whose content agrees.
      {"application/pdf", kPdf, ".pdf", ""},
      {" Application/PDF ; name=\"x.pdf\" ", kPdf, ".pdf", ""},
      {"image/png", kPng, ".png", ""},
      {"image/jpeg", kJpeg, ".jpg", ""},
      {"image/gif", "GIF87a\x01\0", ".gif", ""},
      {"image/gif", "GIF89a\x01\0", ".gif", ""},
      {"image/tiff", "II*\0\x08\0\0\0"sv, ".tif", ""},
      {"image/tiff", "MM\0*\0\0\0\x08"sv, ".tif", ""},
      {kXlsx, kZip, ".xlsx", ""},
      {"application/vnd.oasis.opendocument.spreadsheet", kZip, ".ods", ""},
      // Text types carry no signature: their extension opens them as text.
      {"text/csv; charset=utf-8", "a;b\r\n", ".csv", ""},
      {"text/plain", kProgram, ".txt", ""},
      {"application/xml", "<a/>", ".xml", ""},
      {"TEXT/XML", "<a/>", ".xml", ""},
      // Declared types the content does not carry the signature of.
      {"application/pdf", kProgram, ".bin", "the content is not application/pdf"},
      {"application/pdf", kPng, ".png", "the content is not application/pdf"},
      {"image/png", "", ".bin", "the content is not image/png"},
      {"image/gif", "GIF88a", ".bin", "the content is not image/gif"},
      {"image/jpeg", "\xFF\xD8", ".bin", "the content is not image/jpeg"},
      {kXlsx, kProgram, ".bin", "the content is not " + std::string(kXlsx)},
      // Types that are not saved as such, whatever the content.
      {"text/javascript", "alert(1)", ".bin",
       "the declared type text/javascript is not saved as such"},
      {"application/x-msdownload", kProgram, ".bin",
       "the declared type application/x-msdownload is not saved as such"},
      {"application/x-msdownload", kPdf, ".pdf",
       "the declared type application/x-msdownload is not saved as such"},
      {"application/java-archive", kZip, ".bin",
       "the declared type application/java-archive is not saved as such"},
      // No type declared: the content alone decides, and there is nothing to note.
      {"", kJpeg, ".jpg", ""},
      {"  ", "plain", ".bin", ""},
      {"application/octet-stream", kPdf, ".pdf", ""},
      {"application/octet-stream", kZip, ".bin", ""},
  };
  for (const Case& c : cases) {
    const AttachmentType type = attachmentType(c.mimeCode, c.content);
    EXPECT_EQ(type.extension, c.extension) << c.mimeCode;
    EXPECT_EQ(type.note, c.note) << c.mimeCode;
  }
}

TEST(AttachmentType, ANoteShowsTheDocumentsTypeShortAndPrintable) {
  // The type is 103 characters long. The note keeps 60 of them, "x/", a '?' in place of the
  // control byte and 57 of the 100 'y', and then adds "...".
  const std::string type = "x/\x01" + std::string(100, 'y');
  EXPECT_EQ(attachmentType(type, kPdf).note,
            "the declared type x/?" + std::string(57, 'y') + "... is not saved as such");
}

TEST(AttachmentType, SpellingsOfAnExtension) {
  struct Case {
    std::string_view extension;
    std::string_view chosen;
    bool accepted;
  };
  // Letter case is ignored, and .jpeg and .tiff pass for .jpg and .tif only. The leading dot is
  // required and a trailing blank is not trimmed.
  const Case cases[] = {
      {".pdf", ".pdf", true},   {".PDF", ".pdf", true},  {".jpeg", ".jpg", true},
      {".JPG", ".jpg", true},   {".tiff", ".tif", true}, {".TIF", ".tif", true},
      {".exe", ".pdf", false},  {".tif", ".jpg", false}, {".pdf ", ".pdf", false},
      {"pdf", ".pdf", false},   {"", ".pdf", false},     {".jpeg", ".png", false},
      {".xls", ".xlsx", false}, {".bin", ".bin", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSpellingOf(c.extension, c.chosen), c.accepted) << c.extension << " " << c.chosen;
  }
}

}  // namespace
}  // namespace accbridge::parser
