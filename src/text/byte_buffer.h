#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace accbridge::text {

// Bytes appended at the end into room made ahead, for output built from
// many short pieces: appending a few bytes is one copy, where
// std::string::append spends more on its checks than on the copy itself.
class ByteBuffer {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {bytes_.data(), size_}; }
  std::string_view view(std::size_t start, std::size_t count) const {
    return {bytes_.data() + start, count};
  }

  // At least `count` bytes to write into at the end; valid until the next
  // call that makes room. Bytes written there count once advance() says so.
  char* room(std::size_t count) {
    if (bytes_.size() - size_ < count) bytes_.resize(std::max(bytes_.size() * 2, size_ + count));
    return bytes_.data() + size_;
  }
  void advance(std::size_t count) { size_ += count; }
  // Room for `count` bytes in all, made at once.
  void reserve(std::size_t count) {
    if (bytes_.size() < count) bytes_.resize(count);
  }

  void append(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void append(char c) {
    *room(1) = c;
    ++size_;
  }
  // Keeps the first `count` bytes (no more than there are).
  void truncate(std::size_t count) { size_ = std::min(size_, count); }
  void clear() { size_ = 0; }

 private:
  std::string bytes_;  // its size is the room; size_ bytes of it are the content
  std::size_t size_ = 0;
};

}  // namespace accbridge::text
