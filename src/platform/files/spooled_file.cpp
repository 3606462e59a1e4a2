#include "platform/files/spooled_file.h"

#include <system_error>

namespace accbridge::platform {

SpooledFile::SpooledFile(OutputTarget& target, std::size_t memoryLimit)
    : target_(target), memoryLimit_(memoryLimit) {}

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
  if (memory_.size() + bytes.size() <= memoryLimit_ || memoryOnly_) {
    memory_.append(bytes);
    return;
  }
  staged_ = target_.stage();
  if (!staged_) {
    memoryOnly_ = true;
    memory_.append(bytes);
    return;
  }
  staged_->write(memory_);
  memory_.assign(bytes);
}

void SpooledFile::commit() {
  if (failure_) throw FileError(*failure_);
  target_.commit(std::move(staged_), memory_);
}

}  // namespace accbridge::platform
