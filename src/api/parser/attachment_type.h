#pragma once

// The type an embedded file of an invoice is saved as. The file comes from
// whoever sent the invoice, and a double click in the user's folder opens it:
// it is saved only as a document type (never as one that Windows runs or
// opens as a program), and a declared type is believed only when the content
// carries that type's signature, where the type has one.

#include <string>
#include <string_view>

namespace accbridge::parser {

struct AttachmentType {
  std::string extension;  // ".pdf", ".png", ... or ".bin"; lower case, with the dot
  std::string note;       // empty when the content is saved as declared; else what differs
};

// The declared MIME type (`mimeCode`, may be empty) checked against the
// content.
AttachmentType attachmentType(std::string_view mimeCode, std::string_view content);

// Whether `extension` (".jpeg") is an accepted spelling of the type whose
// canonical extension is `chosen` (".jpg"); letters compare without case.
bool isSpellingOf(std::string_view extension, std::string_view chosen);

}  // namespace accbridge::parser
