#include "platform/spooled_file.h"

#include <system_error>

namespace accbridge::platform {

namespace {

// A regular file (or none) is replaced by renaming the staged one over it;
// anything else is opened and written in place, which is done only once the
// bytes are wanted.
bool replacedByRenaming(const std::filesystem::path& target) {
  std::error_code error;
  const auto existing = std::filesystem::status(target, error);
  return !std::filesystem::exists(existing) || std::filesystem::is_regular_file(existing);
}

}  // namespace

SpooledFile::SpooledFile(std::filesystem::path target, std::size_t memoryLimit)
    : target_(std::move(target)), memoryLimit_(memoryLimit) {}

void SpooledFile::write(std::string_view bytes) {
  if (failure_ || bytes.empty()) return;
  // Room for the memory's worth at once: growing by doubling would touch
  // about twice as many fresh pages.
  if (memory_.capacity() < memoryLimit_) memory_.reserve(memoryLimit_);
  try {
    keep(bytes);
  } catch (const std::exception& error) {
    failure_ = error.what();
    memory_.clear();
    memory_.shrink_to_fit();
    staged_.reset();
  }
}

void SpooledFile::writeText(std::string_view text) {
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
    write(text.substr(0, lf));
    write("\r\n");
    text.remove_prefix(lf + 1);
  }
  write(text);
}

void SpooledFile::keep(std::string_view bytes) {
  if (staged_) {
    // Gathered into pieces of the memory's size: many small writes would
    // each cost a call into the system.
    memory_.append(bytes);
    if (memory_.size() >= memoryLimit_) {
      staged_->write(memory_);
      memory_.clear();
    }
    return;
  }
  if (memory_.size() + bytes.size() > memoryLimit_ && !renamable_) {
    renamable_ = replacedByRenaming(target_);
  }
  if (memory_.size() + bytes.size() <= memoryLimit_ || !*renamable_) {
    memory_.append(bytes);
    return;
  }
  staged_ = std::make_unique<StagedFile>(target_);
  staged_->write(memory_);
  memory_.assign(bytes);
}

void SpooledFile::commit() {
  if (failure_) throw FileError(*failure_);
  try {
    if (!staged_) staged_ = std::make_unique<StagedFile>(target_);
    staged_->write(memory_);
    staged_->commit();
  } catch (const std::system_error& error) {  // a path the file system cannot take
    throw FileError(error.what());
  }
}

}  // namespace accbridge::platform
