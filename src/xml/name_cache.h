#pragma once

// Turns the names a namespace-aware parser reports into a document's name ids.
//
// The parser reports each element and attribute name as one string: the
// namespace name, a separator and the local name, then a separator and the
// prefix when the document wrote one; or the local name alone.
// The same few names come back all through a document and across the
// documents of a run, and in namespaced documents they are long: a
// cross-industry invoice's element names run past a hundred bytes, nearly all
// of it the namespace name. Hashing and splitting every reported name again
// would cost more than the rest of building the tree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xml/xml_document.h"

namespace accbridge::xml {

struct QualifiedName {
  NameId namespaceId;
  NameId localNameId;
  // The prefix the document wrote the name with; the empty name's id for
  // none. Only a report may say nothing of prefixes and give this default.
  NameId prefixId = Document::kNoNamespace;
};

// A name seen before is found in a small table indexed by the name's length
// and its last bytes (where names of one namespace differ) and confirmed by
// one comparison; only a name met for the first time is split and interned.
// A name is looked for in a short, fixed run of slots, so a lookup costs the
// same however a document chooses its names.
class NameCache {
 public:
  NameCache(DocumentBuilder& builder, char separator);

  QualifiedName resolve(std::string_view reported);

  // Forgets every cached id when the builder has forgotten its names since.
  void keepInStepWithBuilder();

 private:
  struct Slot {
    std::uint32_t offset = 0;  // where the name's bytes start in names_
    std::uint32_t length = 0;  // 0: the slot is free (no reported name is empty)
    QualifiedName name{};
  };
  static constexpr std::size_t kSlotBits = 10;
  static constexpr std::size_t kProbes = 4;
  // Names longer than this are rare and not worth keeping a copy of.
  static constexpr std::size_t kLongestCached = 512;
  // The copies of cached names, those pushed out of their slot included,
  // take at most this much before the table starts afresh.
  static constexpr std::size_t kMostBytes = std::size_t{1} << 18;

  static std::size_t homeSlot(std::string_view name);
  QualifiedName split(std::string_view reported);
  void clear();

  DocumentBuilder& builder_;
  char separator_;
  std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
  std::string names_;  // the bytes of every cached name, back to back
  std::uint64_t generation_;
};

}  // namespace accbridge::xml
