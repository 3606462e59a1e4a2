#include "platform/files/output_target.h"

#include <string>
#include <system_error>

#include "platform/files/files.h"
#include "platform/files/interrupt_cleanup.h"
#include "platform/files/output_entry.h"

namespace accbridge::platform {

namespace {

std::string folderShown(const std::filesystem::path& output) {
  const std::filesystem::path folder = output.parent_path();
  return folder.empty() ? std::string(".") : pathToUtf8(folder);
}

}  // namespace

void StagedBytes::write(std::string_view bytes) {
  if (beside_) {
    beside_->write(bytes);
  } else {
    scratch_.write(bytes);
  }
  size_ += bytes.size();
}

OutputTarget::OutputTarget(const std::filesystem::path& path) : shown_(path) {
  // A link at the output path is followed, as opening the path for writing
  // would: the file it names is written, and the link stays a link.
  OutputEntry entry;
  try {
    entry = examineOutput(path);
  } catch (const FileError& refused) {
    throw failure(refused.what());
  }
  target_ = entry.target;
  if (target_.filename().empty()) throw failure("no file named");
  if (entry.kind == OutputEntry::Kind::folder) throw failure("it is a folder");
  // Only a regular file may be replaced by renaming another one over it. A
  // device (a full disk's /dev/full, Windows' NUL) or a pipe is written like
  // any output: renaming over it would put a file in its place.
  if (entry.kind == OutputEntry::Kind::device) {
    try {
      direct_ = openDevice(target_);
    } catch (const FileError& refused) {
      throw failure(refused.what());
    }
    mode_ = Mode::direct;
    return;
  }
  const bool exists = entry.kind == OutputEntry::Kind::regular;
  if (exists) {
    try {
      requireReplaceable(target_);
    } catch (const NotReplaceable& refused) {
      prepareInPlace(refused);
      return;
    } catch (const FileError& refused) {
      throw failure(refused.what());
    }
  }
  removeLeftoverStagedFiles(target_.parent_path());
  try {
    reserved_ = std::make_unique<StagedFile>(target_.parent_path());
  } catch (const FileOpenError& refused) {
    if (refused.cause() != FileOpenError::Cause::denied) throw failure(refused.what());
    if (!exists) throw failure(refused.what() + folderHint());
    prepareInPlace(refused);
  }
}

void OutputTarget::prepareInPlace(const FileError& refusedBeside) {
  try {
    rewritten_ = openForRewriting(target_);
    mode_ = Mode::inPlace;
  } catch (const FileOpenError& refused) {
    throw failure(std::string(refusedBeside.what()) + ", and " + refused.what() + folderHint());
  }
}

FileError OutputTarget::failure(const std::string& cause) const {
  return FileError("cannot write '" + pathToUtf8(shown_) + "': " + cause);
}

std::string OutputTarget::folderHint() const {
  return "; the folder '" + folderShown(shown_) + "' may not be writable" + notWritableHint();
}

std::unique_ptr<StagedBytes> OutputTarget::stage() {
  switch (mode_) {
    case Mode::replace:
      if (reserved_) return std::make_unique<StagedBytes>(std::move(reserved_));
      return std::make_unique<StagedBytes>(std::make_unique<StagedFile>(target_.parent_path()));
    case Mode::inPlace:
      return std::make_unique<StagedBytes>(openScratchFile());
    case Mode::direct:
      break;
  }
  return nullptr;
}

void OutputTarget::commit(std::unique_ptr<StagedBytes> staged, std::string_view tail) {
  try {
    switch (mode_) {
      case Mode::replace:
        return commitReplacing(std::move(staged), tail);
      case Mode::inPlace:
        return commitInPlace(std::move(staged), tail);
      case Mode::direct:
        return commitDirect(tail);
    }
  } catch (const std::system_error& error) {  // a path the file system cannot take
    throw FileError("cannot write '" + pathToUtf8(shown_) + "': " + error.what());
  }
}

void OutputTarget::commitReplacing(std::unique_ptr<StagedBytes> staged, std::string_view tail) {
  if (!staged) staged = stage();
  staged->write(tail);
  try {
    staged->beside_->replace(target_);
  } catch (const FileError& cause) {
    throw FileError("cannot replace '" + pathToUtf8(shown_) + "': " + cause.what());
  }
}

void OutputTarget::commitInPlace(std::unique_ptr<StagedBytes> staged, std::string_view tail) {
  // Everything is in hand. Another run rewriting the same file finishes
  // first; then the disk must have room for the whole new content before a
  // byte of the old one goes, and no interruption stops the writing
  // half-way.
  const std::uint64_t size = (staged ? staged->size_ : 0) + tail.size();
  rewritten_.lockExclusive();
  withoutInterruption([&] {
    rewritten_.reserve(size);
    rewritten_.rewind();
    if (staged) {
      staged->scratch_.rewind();
      std::string piece(std::size_t{1} << 16, '\0');
      while (const std::size_t count = staged->scratch_.read(piece.data(), piece.size())) {
        rewritten_.write(std::string_view(piece.data(), count));
      }
    }
    rewritten_.write(tail);
    rewritten_.resize(size);
    rewritten_.flushToDisk();
    rewritten_.close();
  });
}

void OutputTarget::commitDirect(std::string_view tail) {
  writeDirect(tail);
  direct_.close();
}

void OutputTarget::writeDirect(std::string_view bytes) {
  try {
    direct_.write(bytes);
  } catch (const FileError& refused) {
    throw failure(refused.what());
  }
}

void commitText(OutputTarget& target, std::string_view text) {
  // Converted piece by piece, so that a large text is never held twice.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  if (text.size() <= kPiece) return target.commit(nullptr, withCrLf(text));
  std::unique_ptr<StagedBytes> staged = target.stage();
  std::string held;
  for (std::size_t start = 0; start < text.size(); start += kPiece) {
    const std::string piece = withCrLf(text.substr(start, kPiece));
    if (staged) {
      staged->write(piece);
    } else {
      held += piece;
    }
  }
  target.commit(std::move(staged), held);
}

}  // namespace accbridge::platform
