#include "xml/name_cache.h"

#include <cstring>

namespace accbridge::xml {

NameCache::NameCache(DocumentBuilder& builder, char separator)
    : builder_(builder), separator_(separator), generation_(builder.nameGeneration()) {}

// Names of one namespace share their first bytes and differ in their local
// name, at the end; two with the same length and the same last sixteen bytes
// only share a slot run, which costs a comparison, never a wrong answer.
std::size_t NameCache::homeSlot(std::string_view name) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  if (name.size() >= 2 * sizeof low) {
    const char* end = name.data() + name.size();
    std::memcpy(&low, end - sizeof low, sizeof low);
    std::memcpy(&high, end - 2 * sizeof low, sizeof high);
  } else {
    // A short name, in no namespace: all of it, placed as a long one's tail.
    unsigned char tail[2 * sizeof low] = {};
    std::memcpy(tail + sizeof tail - name.size(), name.data(), name.size());
    std::memcpy(&high, tail, sizeof high);
    std::memcpy(&low, tail + sizeof high, sizeof low);
  }
  std::uint64_t mixed = (low * 0x9E3779B97F4A7C15ULL) ^ (high * 0xC2B2AE3D27D4EB4FULL) ^
                        (name.size() * 0x165667B19E3779F9ULL);
  mixed ^= mixed >> 29;
  mixed *= 0xBF58476D1CE4E5B9ULL;
  return static_cast<std::size_t>(mixed >> (64 - kSlotBits));
}

QualifiedName NameCache::resolve(std::string_view reported) {
  const std::size_t home = homeSlot(reported);
  Slot* free = nullptr;
  for (std::size_t probe = 0; probe < kProbes; ++probe) {
    Slot& slot = slots_[(home + probe) & (slots_.size() - 1)];
    if (slot.length == 0) {
      free = &slot;
      break;
    }
    if (slot.length == reported.size() &&
        std::memcmp(names_.data() + slot.offset, reported.data(), reported.size()) == 0) {
      return slot.name;
    }
  }
  const QualifiedName name = split(reported);
  if (reported.empty() || reported.size() > kLongestCached) return name;
  // With no free slot in the run the name takes its home slot: the names of
  // the documents being read now matter, not those of the first documents of
  // a run. The bytes of a name pushed out stay behind until the whole table
  // starts afresh.
  if (names_.size() + reported.size() > kMostBytes) {
    clear();
    free = nullptr;
  }
  Slot& slot = free != nullptr ? *free : slots_[home];
  slot.offset = static_cast<std::uint32_t>(names_.size());
  slot.length = static_cast<std::uint32_t>(reported.size());
  slot.name = name;
  names_.append(reported);
  return name;
}

QualifiedName NameCache::split(std::string_view reported) {
  const auto separator = reported.find(separator_);
  if (separator == std::string_view::npos) {
    return {Document::kNoNamespace, builder_.intern(reported)};
  }
  const std::string_view rest = reported.substr(separator + 1);
  const auto second = rest.find(separator_);
  if (second == std::string_view::npos) {
    return {builder_.intern(reported.substr(0, separator)), builder_.intern(rest)};
  }
  return {builder_.intern(reported.substr(0, separator)), builder_.intern(rest.substr(0, second)),
          builder_.intern(rest.substr(second + 1))};
}

void NameCache::keepInStepWithBuilder() {
  if (generation_ == builder_.nameGeneration()) return;
  clear();
  generation_ = builder_.nameGeneration();
}

void NameCache::clear() {
  slots_.fill(Slot{});
  names_.clear();
}

}  // namespace accbridge::xml
