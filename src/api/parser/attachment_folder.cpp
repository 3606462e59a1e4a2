// The saving half of attachments.h: the folder `attachments` and the files
// in it.

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <random>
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
// "name-2.pdf" ... "name-1000.pdf" are tried in turn; past them (a folder
// reused for a thousand imports of one name), a name with a random mark.
constexpr unsigned kMostVariants = 1000;
// Eight hex digits: with the shortest extension they fit the fewest units a
// name is given. Two draws meeting a taken name in a row do not happen; the
// attempts only bound the loop.
constexpr int kRandomAttempts = 64;

std::string randomMark() {
  std::random_device random;
  std::uniform_int_distribution<std::uint32_t> draw;
  char mark[16];
  std::snprintf(mark, sizeof mark, "%08" PRIx32, draw(random));
  return mark;
}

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
    // The supplier's file is a stranger's: Windows opens it with the care it
    // gives a download (Protected View, SmartScreen).
    staged.markAsFromInternet();
    for (unsigned variant = 1; variant <= kMostVariants; ++variant) {
      std::string name = variant == 1 ? first : distinctFileName(first, variant, nameUnits_);
      if (place(staged, name)) return name;
    }
    // Running out of numbers never costs the invoice its file.
    for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
      std::string name = markedFileName(first, randomMark(), nameUnits_);
      if (place(staged, name)) return name;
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

  // Puts the staged file in the folder under `name` unless this run gave the
  // name already or a file has it. A name seen taken is passed over before
  // the placing (which flushes the file) is tried; placing decides all the
  // same, as another program may take the name meanwhile.
  bool place(platform::StagedFile& staged, const std::string& name) {
    if (!given_.insert(nameKey(name)).second) return false;
    const std::filesystem::path path = folder_ / platform::pathFromUtf8(name);
    if (platform::entryKind(path) != platform::EntryKind::missing) return false;
    return staged.placeAsNew(path);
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
