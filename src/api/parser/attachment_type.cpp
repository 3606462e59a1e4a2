#include "api/parser/attachment_type.h"

#include <algorithm>
#include <iterator>

#include "text/ascii.h"
#include "text/utf8.h"

namespace accbridge::parser {
namespace {

enum class Signature { kNone, kPdf, kPng, kJpeg, kGif, kTiff, kZip };

// The document types saved as declared, by MIME type (lower case).
struct DocumentType {
  std::string_view mime;
  std::string_view extension;
  Signature signature;
};

constexpr DocumentType kDocumentTypes[] = {
    {"application/pdf", ".pdf", Signature::kPdf},
    {"image/png", ".png", Signature::kPng},
    {"image/jpeg", ".jpg", Signature::kJpeg},
    {"image/jpg", ".jpg", Signature::kJpeg},  // not registered, but common
    {"image/gif", ".gif", Signature::kGif},
    {"image/tiff", ".tif", Signature::kTiff},
    {"text/csv", ".csv", Signature::kNone},
    {"text/plain", ".txt", Signature::kNone},
    {"application/xml", ".xml", Signature::kNone},
    {"text/xml", ".xml", Signature::kNone},
    // Spreadsheets are zip packages: the signature tells a package from
    // anything else, not a spreadsheet from a program archive.
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx", Signature::kZip},
    {"application/vnd.oasis.opendocument.spreadsheet", ".ods", Signature::kZip},
};

// Types that name no type at all: saving their content by its signature, or
// as .bin, is what they ask for.
constexpr std::string_view kUntyped[] = {"", "application/octet-stream"};

// The types a content is recognised as by its first bytes, in the order
// tried; a zip package is not among them, as it may as well be a program.
struct Recognised {
  Signature signature;
  std::string_view extension;
};

constexpr Recognised kRecognised[] = {
    {Signature::kPdf, ".pdf"}, {Signature::kPng, ".png"},  {Signature::kJpeg, ".jpg"},
    {Signature::kGif, ".gif"}, {Signature::kTiff, ".tif"},
};

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool carries(std::string_view content, Signature signature) {
  using namespace std::string_view_literals;
  switch (signature) {
    case Signature::kNone:
      return true;
    case Signature::kPdf:
      return startsWith(content, "%PDF-");
    case Signature::kPng:
      return startsWith(content, "\x89PNG\r\n\x1A\n");
    case Signature::kJpeg:
      return startsWith(content, "\xFF\xD8\xFF");
    case Signature::kGif:
      return startsWith(content, "GIF87a") || startsWith(content, "GIF89a");
    case Signature::kTiff:
      return startsWith(content, "II*\0"sv) || startsWith(content, "MM\0*"sv);
    case Signature::kZip:
      return startsWith(content, "PK\x03\x04");
  }
  return false;
}

std::string_view byContent(std::string_view content) {
  for (const Recognised& type : kRecognised) {
    if (carries(content, type.signature)) return type.extension;
  }
  return ".bin";
}

// The type without its parameters and surrounding white space, in lower case.
std::string bareType(std::string_view mimeCode) {
  mimeCode = mimeCode.substr(0, mimeCode.find(';'));
  return text::lowerAscii(text::trimAscii(mimeCode, " \t\r\n"));
}

// The declared type as a note shows it: the document's text, so kept short
// and printable.
std::string shown(std::string_view type) {
  constexpr std::size_t kLongest = 60;
  std::string text = text::toValidUtf8(type);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  if (text.size() <= kLongest) return text;
  std::size_t cut = kLongest;
  while ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

const DocumentType* documentType(std::string_view type) {
  for (const DocumentType& document : kDocumentTypes) {
    if (document.mime == type) return &document;
  }
  return nullptr;
}

}  // namespace

AttachmentType attachmentType(std::string_view mimeCode, std::string_view content) {
  const std::string type = bareType(mimeCode);
  const std::string_view recognised = byContent(content);
  if (std::find(std::begin(kUntyped), std::end(kUntyped), type) != std::end(kUntyped)) {
    return {std::string(recognised), ""};
  }
  const DocumentType* document = documentType(type);
  if (document == nullptr) {
    return {std::string(recognised), "the declared type " + shown(type) + " is not saved as such"};
  }
  if (!carries(content, document->signature)) {
    return {std::string(recognised), "the content is not " + type};
  }
  return {std::string(document->extension), ""};
}

bool isSpellingOf(std::string_view extension, std::string_view chosen) {
  // Other spellings of a canonical extension, each with the canonical first.
  static constexpr std::string_view kSpellings[][2] = {{".jpg", ".jpeg"}, {".tif", ".tiff"}};
  const std::string spelled = text::lowerAscii(extension);
  const std::string canonical = text::lowerAscii(chosen);
  if (spelled == canonical) return !spelled.empty();
  for (const auto& spellings : kSpellings) {
    if (spellings[0] == canonical && spellings[1] == spelled) return true;
  }
  return false;
}

}  // namespace accbridge::parser
