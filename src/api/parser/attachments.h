#pragma once

// attachments.csv and the folder `attachments`: the files an invoice carries
// (mostly its PDF), saved so that an approver can open them, and the links it
// gives, listed but never fetched.
//
// Everything about a saved file is decided here, not by the document: its
// name is made safe for Windows and POSIX, its extension is that of a
// document type (never one Windows would run), it never replaces another
// file, and it is whole or absent.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/parser/field_map.h"
#include "api/parser/prepared_csv.h"
#include "xml/xml_document.h"

namespace accbridge::parser {

// Embedded files larger than this once decoded are listed but not saved.
constexpr std::size_t kMostAttachmentBytes = std::size_t{64} << 20;

// One reference of the invoice that carries an embedded file or a link, with
// the texts as the document writes them (copied: the document does not live
// until the files are saved).
struct PreparedAttachment {
  std::optional<std::string> id;
  std::optional<std::string> description;
  std::optional<std::string> filename;  // the `filename` attribute
  std::optional<std::string> mimeCode;  // the `mimeCode` attribute
  std::optional<std::string> link;
  // The decoded file, when the reference embeds one that decodes; with the
  // extension it is saved under.
  std::optional<std::string> content;
  std::string extension;
  std::string note;  // why nothing is saved, or what differs from the declared
};

struct PreparedAttachments {
  std::vector<PreparedAttachment> references;
};

// The references of the invoice read from `invoice` (its deciding element),
// in document order, each embedded file decoded. Never touches the disk.
PreparedAttachments prepareAttachments(const xml::Element& invoice, DocumentKind kind);

// Saves the decoded files into `outputFolder`/attachments (made when the
// first file is saved) and gives attachments.csv. Throws std::runtime_error
// when the folder or a file cannot be written; a file already saved stays.
PreparedCsv saveAttachments(PreparedAttachments& attachments,
                            const std::filesystem::path& outputFolder);

}  // namespace accbridge::parser
