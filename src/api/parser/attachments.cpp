/*
 * Turns the references of an invoice into records held in memory, each with its texts and, where a
 * file is embedded and decodes, the file's bytes. The document kind picks a table of paths, and
 * one shared routine then walks either syntax by that table. Each reference with an embedded file
 * or a link becomes one record, in the order the walk meets them. A file that fails to decode
 * keeps its record, with the reason in the note.
 */
#include "api/parser/attachments.h"

#include <utility>

#include "api/parser/attachment_type.h"
#include "api/parser/child_path.h"
#include "text/base64.h"

namespace accbridge::parser {

namespace {

// Where one syntax keeps its references and what they hold.
struct ReferencePaths {
  const char* list;  // from the invoice to the element whose children are the references
  const char* reference;
  const char* id;
  const char* description;
  const char* embedded;
  const char* link;
};

constexpr ReferencePaths kUbl = {
    "",
    "cac:AdditionalDocumentReference",
    "cbc:ID",
    "cbc:DocumentDescription",
    "cac:Attachment/cbc:EmbeddedDocumentBinaryObject",
    "cac:Attachment/cac:ExternalReference/cbc:URI",
};

constexpr ReferencePaths kCrossIndustry = {
    "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement",
    "ram:AdditionalReferencedDocument",
    "ram:IssuerAssignedID",
    "ram:Name",
    "ram:AttachmentBinaryObject",
    "ram:URIID",
};

// An absent text stays absent, so a missing value can still be told from an empty one.
std::optional<std::string> copied(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::optional<std::string_view> textOf(const std::optional<xml::Element>& element) {
  if (!element) return std::nullopt;
  return element->text();
}

// On failure only the note is set: content stays unset and the extension empty. The size limit
// passed to the decoder is 64 << 20, or 67108864 bytes.
void decodeInto(PreparedAttachment& attachment, std::string_view base64) {
  text::Base64Decoded decoded = text::decodeBase64Strict(base64, kMostAttachmentBytes);
  if (!decoded.failure.empty()) {
    attachment.note = std::move(decoded.failure);
    return;
  }
  // Must come before the bytes are moved into the attachment below, because the type is worked out
  // from them as well as from the declared MIME code.
  const AttachmentType type =
      attachmentType(attachment.mimeCode.value_or(std::string()), decoded.bytes);
  attachment.extension = type.extension;
  attachment.note = type.note;
  attachment.content = std::move(decoded.bytes);
}

PreparedAttachment prepared(const xml::Element& reference, const ReferencePaths& paths,
                            const std::optional<xml::Element>& embedded,
                            const std::optional<xml::Element>& link) {
  PreparedAttachment attachment;
  attachment.id = copied(textAt(reference, paths.id));
  attachment.description = copied(textAt(reference, paths.description));
  attachment.filename = copied(attributeOf(embedded, "filename"));
  attachment.mimeCode = copied(attributeOf(embedded, "mimeCode"));
  attachment.link = copied(textOf(link));
  // An embedded file takes precedence over a link, though the link is still recorded. An embedded
  // element without text is decoded as empty input, not treated as link-only.
  if (embedded) {
    decodeInto(attachment, embedded->text().value_or(std::string_view()));
  } else {
    attachment.note = "only a link, which is not fetched";
  }
  return attachment;
}

}  // namespace

PreparedAttachments prepareAttachments(const xml::Element& invoice, DocumentKind kind) {
  const ReferencePaths& paths = kind == DocumentKind::crossIndustryInvoice ? kCrossIndustry : kUbl;
  PreparedAttachments attachments;
  // An empty list path means the references are children of the invoice element itself, as in the
  // UBL table.
  const std::optional<xml::Element> list = *paths.list == '\0'
                                               ? std::optional<xml::Element>(invoice)
                                               : firstChildAt(invoice, paths.list);
  if (!list) return attachments;
  for (const xml::Element& reference : allChildrenAt(*list, paths.reference)) {
    const auto embedded = firstChildAt(reference, paths.embedded);
    const auto link = firstChildAt(reference, paths.link);
    // Guarantees that a reference reaching prepared() without an embedded file has a link, which
    // its link-only note relies on.
    if (!embedded && !link) continue;
    attachments.references.push_back(prepared(reference, paths, embedded, link));
  }
  return attachments;
}

}  // namespace accbridge::parser
