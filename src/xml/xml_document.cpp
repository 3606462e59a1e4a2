/*
 * Keeps an XML tree in flat arrays: elements in document order, their attributes, and one store of
 * characters, tied together by 32-bit indexes and offsets. The builder fills them from a parser's
 * events, with open_ as the stack of elements not yet ended; Element reads them back. Names are
 * interned to ids, which outlast a single document when reset() keeps the table, and
 * nameGeneration_ changes whenever ids given out earlier stop being valid.
 */
#include "xml/xml_document.h"

#include <stdexcept>

namespace accbridge::xml {

namespace {

// Offsets and counts are 32-bit; a document beyond that is refused whole.
constexpr std::size_t kLimit = 0xFFFFFFF0U;

// Callers pass the size as it will be after the addition and call this before storing anything, so
// the later casts to 32 bits lose nothing.
void checkLimit(std::size_t size) {
  if (size >= kLimit) throw std::length_error("the document is too large to be read");
}

}  // namespace

// ---- Element ----------------------------------------------------------------

std::vector<AttributeView> Element::attributes() const {
  const auto& own = node();
  std::vector<AttributeView> result;
  result.reserve(own.attributeCount);
  for (std::uint32_t i = 0; i < own.attributeCount; ++i) {
    const auto& attribute = document_->attributes_[own.firstAttribute + i];
    result.push_back({document_->name(attribute.namespaceId),
                      document_->name(attribute.localNameId),
                      document_->characters(attribute.valueOffset, attribute.valueLength)});
  }
  return result;
}

// Finds only attributes in no namespace: asking for "lang" does not find xml:lang. An attribute
// with an empty value gives an empty view, an absent one gives nothing.
std::optional<std::string_view> Element::attribute(std::string_view localName) const {
  const auto& own = node();
  for (std::uint32_t i = 0; i < own.attributeCount; ++i) {
    const auto& attribute = document_->attributes_[own.firstAttribute + i];
    if (attribute.namespaceId == Document::kNoNamespace &&
        document_->name(attribute.localNameId) == localName) {
      return document_->characters(attribute.valueOffset, attribute.valueLength);
    }
  }
  return std::nullopt;
}

// ---- Document ---------------------------------------------------------------

Document::Document() { clear(); }

void Document::clearContent() {
  elements_.clear();
  attributes_.clear();
  characters_.clear();
}

// The empty name is entered again at once, at position 0, so that kNoNamespace stays a usable id
// and the next name interned gets 1.
void Document::clear() {
  clearContent();
  ids_.clear();
  names_.clear();
  names_.emplace_back();
  ids_.emplace(names_.back(), kNoNamespace);
}

// Looks a name up without adding it. A name kept from an earlier document is found too, so a
// result does not prove that this document uses it.
std::optional<NameId> Document::findName(std::string_view name) const {
  const auto found = ids_.find(name);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

// ---- DocumentBuilder --------------------------------------------------------

DocumentBuilder::DocumentBuilder() = default;

NameId DocumentBuilder::intern(std::string_view name) {
  const auto found = document_.ids_.find(name);
  if (found != document_.ids_.end()) return found->second;
  // The id is the name's position in names_, so it must be taken before the name is added.
  const auto id = static_cast<NameId>(document_.names_.size());
  document_.names_.emplace_back(name);
  document_.ids_.emplace(document_.names_.back(), id);
  return id;
}

std::uint32_t DocumentBuilder::appendCharacters(std::string_view data) {
  const std::size_t offset = document_.characters_.size();
  checkLimit(offset + data.size());
  document_.characters_.append(data);
  return static_cast<std::uint32_t>(offset);
}

void DocumentBuilder::startElement(NameId namespaceId, NameId localNameId, NameId prefixId) {
  if (open_.empty() && !document_.elements_.empty()) {
    throw std::logic_error("a document has one document element");
  }
  checkLimit(document_.elements_.size() + 1);
  const auto index = static_cast<std::uint32_t>(document_.elements_.size());
  // Links the new element to its parent or to the sibling before it. For a(0) holding b(1), which
  // holds c(2), and then d(3): b becomes a's firstChild, c becomes b's, and d becomes b's
  // nextSibling, because a's lastChild is still 1.
  if (!open_.empty()) {
    Open& parent = open_.back();
    if (parent.lastChild != Document::kNoNode) {
      document_.elements_[parent.lastChild].nextSibling = index;
    } else {
      document_.elements_[parent.index].firstChild = index;
    }
    parent.lastChild = index;
  }
  Document::Node node{};
  node.namespaceId = namespaceId;
  node.localNameId = localNameId;
  node.prefixId = prefixId;
  // Where the next attribute will go. An element's attributes are one run from here, so they must
  // all be added before a child starts.
  node.firstAttribute = static_cast<std::uint32_t>(document_.attributes_.size());
  node.firstChild = Document::kNoNode;
  node.nextSibling = Document::kNoNode;
  node.end = Document::kNoNode;
  document_.elements_.push_back(node);
  open_.push_back({index, Document::kNoNode});
}

// Needs an open element, and counts the attribute to the innermost one.
void DocumentBuilder::addAttribute(NameId namespaceId, NameId localNameId, std::string_view value) {
  checkLimit(document_.attributes_.size() + 1);
  const std::uint32_t offset = appendCharacters(value);
  document_.attributes_.push_back(
      {namespaceId, localNameId, offset, static_cast<std::uint32_t>(value.size())});
  ++document_.elements_[open_.back().index].attributeCount;
}

// Until the first child arrives nothing else is appended to the character
// store, so the pieces of one element's text always lie next to each other
// there.
void DocumentBuilder::keepText(std::string_view data) {
  auto& node = document_.elements_[open_.back().index];
  const std::uint32_t offset = appendCharacters(data);
  // The first piece fixes the offset, later ones only lengthen the text: "ab" stored at 10 and
  // then "cd" give offset 10 and length 4. An empty piece still sets hasText.
  if (!node.hasText) {
    node.hasText = true;
    node.textOffset = offset;
  }
  node.textLength += static_cast<std::uint32_t>(data.size());
}

// `end` is the index just past the last descendant, so an element and all below it are the range
// from its own index up to `end`; for a leaf at 5 it is 6.
void DocumentBuilder::endElement() {
  document_.elements_[open_.back().index].end =
      static_cast<std::uint32_t>(document_.elements_.size());
  open_.pop_back();
}

const Document& DocumentBuilder::document() const {
  if (!complete()) throw std::logic_error("the document is not complete");
  return document_;
}

Document DocumentBuilder::finish() {
  // Called for its check alone: an incomplete document throws here, before anything is moved out.
  document();
  Document finished = std::move(document_);
  // The names went with the document.
  document_.clear();
  // Tells holders of ids, such as NameCache, that the ids they keep belong to a table that is
  // gone.
  ++nameGeneration_;
  open_.clear();
  return finished;
}

void DocumentBuilder::reset() {
  // Documents of one run share most of their names. A run over documents
  // with ever new names starts the table afresh now and then, so that it
  // cannot grow without bound.
  constexpr std::size_t kMostNamesKept = 1U << 16;
  // Up to 65536 names the table stays, and with it every id, so the generation is left alone;
  // beyond that both change together.
  if (document_.names_.size() > kMostNamesKept) {
    document_.clear();
    ++nameGeneration_;
  } else {
    document_.clearContent();
  }
  // A document broken off midway leaves elements open; kept, they would make the next document
  // element a child of one no longer stored.
  open_.clear();
}

}  // namespace accbridge::xml
