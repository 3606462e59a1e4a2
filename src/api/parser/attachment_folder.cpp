// The saving half of attachments.h: the folder `attachments` and the files
// in it.

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "api/parser/attachment_name.h"
#include "api/parser/attachments.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/staged_file.h"

namespace accbridge::parser {

namespace {

// Windows' classic path limit (MAX_PATH less its terminating null): programs
// that open a saved file without long-path support still reach it.
constexpr std::size_t kMostPathUnits = 259;
constexpr std::size_t kFewestNameUnits = 16;
// Windows allows 255 UTF-16 units in a name, but a share served from a POSIX
// file system allows 255 bytes, and a unit takes up to 3 of them in UTF-8.
constexpr std::size_t kMostNameUnits = 255 / 3;
// "name-2.pdf" ... "name-1000.pdf": a folder holding all of them is no folder
// a run should add to.
constexpr unsigned kMostVariants = 1000;

const std::vector<std::string>& attachmentColumns() {
  static const std::vector<std::string> columns = {
      "Redni broj", "Oznaka",   "Opis",      "Izvorni naziv", "Vrsta",
      "Datoteka",   "Veličina", "Poveznica", "Napomena",
  };
  return columns;
}

// The folder is made when the first file is saved into it, and only ever
// written through names chosen here.
class AttachmentFolder {
 public:
  explicit AttachmentFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Saves the content under a name no file of the folder has; gives the name.
  std::string save(const PreparedAttachment& attachment, std::size_t position) {
    open();
    const std::string first = attachmentFileName(attachment.filename.value_or(std::string()),
                                                 attachment.extension, position, nameUnits_);
    platform::StagedFile staged(folder_);
    staged.write(*attachment.content);
    for (unsigned variant = 1; variant <= kMostVariants; ++variant) {
      std::string name = variant == 1 ? first : distinctFileName(first, variant, nameUnits_);
      if (!given_.insert(nameKey(name)).second) continue;
      if (staged.placeAsNew(folder_ / platform::pathFromUtf8(name))) return name;
    }
    throw std::runtime_error("no free name for '" + first + "' in '" +
                             platform::pathToUtf8(folder_) + "'");
  }

 private:
  void open() {
    if (nameUnits_ != 0) return;
    switch (platform::entryKind(folder_)) {
      case platform::EntryKind::missing:
        platform::createFolders(folder_);
        break;
      case platform::EntryKind::folder:
        // What a killed run was writing is of no use to anyone.
        platform::removeLeftoverStagedFiles(folder_);
        break;
      default:
        // A link would send the files elsewhere; a file cannot hold them.
        throw std::runtime_error("'" + platform::pathToUtf8(folder_) + "' is not a folder");
    }
    const std::size_t folderUnits =
        utf16Units(platform::pathToUtf8(platform::absoluteNormal(folder_))) + 1;
    const std::size_t room = folderUnits < kMostPathUnits ? kMostPathUnits - folderUnits : 0;
    nameUnits_ = std::clamp(room, kFewestNameUnits, kMostNameUnits);
  }

  std::filesystem::path folder_;
  std::size_t nameUnits_ = 0;  // 0 until the folder is open
  std::set<std::string> given_;
};

std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace

PreparedCsv saveAttachments(PreparedAttachments& attachments,
                            const std::filesystem::path& outputFolder) {
  AttachmentFolder folder(outputFolder / "attachments");
  ExtractedRows listed;
  listed.labels = attachmentColumns();
  std::size_t position = 0;
  for (PreparedAttachment& attachment : attachments.references) {
    ++position;
    const std::string& number = listed.rewritten.emplace_front(std::to_string(position));
    std::optional<std::string_view> saved;
    std::optional<std::string_view> size;
    if (attachment.content) {
      saved = listed.rewritten.emplace_front(folder.save(attachment, position));
      size = listed.rewritten.emplace_front(std::to_string(attachment.content->size()));
      attachment.content.reset();  // its memory is not needed any more
    }
    listed.rows.push_back({number, viewOf(attachment.id), viewOf(attachment.description),
                           viewOf(attachment.filename), viewOf(attachment.mimeCode), saved, size,
                           viewOf(attachment.link), std::string_view(attachment.note)});
  }
  return prepareCsv(attachmentColumns(), listed);
}

}  // namespace accbridge::parser
