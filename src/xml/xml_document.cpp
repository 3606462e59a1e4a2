#include "xml/xml_document.h"

#include <stdexcept>

namespace accbridge::xml {

// ---- ElementRange -----------------------------------------------------------

ElementRange::iterator ElementRange::begin() const {
  return iterator(document_, first_, siblings_);
}

ElementRange::iterator ElementRange::end() const { return iterator(document_, last_, siblings_); }

ElementRange::iterator& ElementRange::iterator::operator++() {
  if (siblings_) {
    const std::size_t next = document_->elements_[position_].nextSibling;
    position_ = next == Document::kNone ? Document::kNone : next;
  } else {
    ++position_;
  }
  return *this;
}

// ---- Element ----------------------------------------------------------------

std::string_view Element::namespaceName() const { return document_->name(namespaceId()); }

std::string_view Element::localName() const { return document_->name(localNameId()); }

NameId Element::namespaceId() const { return document_->elements_[index_].namespaceId; }

NameId Element::localNameId() const { return document_->elements_[index_].localNameId; }

std::optional<std::string_view> Element::text() const {
  const auto& node = document_->elements_[index_];
  if (!node.hasText) return std::nullopt;
  return std::string_view(document_->characters_).substr(node.textOffset, node.textLength);
}

std::vector<AttributeView> Element::attributes() const {
  const auto& node = document_->elements_[index_];
  std::vector<AttributeView> result;
  result.reserve(node.attributeCount);
  const std::string_view characters(document_->characters_);
  for (std::size_t i = 0; i < node.attributeCount; ++i) {
    const auto& attribute = document_->attributes_[node.firstAttribute + i];
    result.push_back({document_->name(attribute.namespaceId),
                      document_->name(attribute.localNameId),
                      characters.substr(attribute.valueOffset, attribute.valueLength)});
  }
  return result;
}

std::optional<std::string_view> Element::attribute(std::string_view localName) const {
  const auto& node = document_->elements_[index_];
  for (std::size_t i = 0; i < node.attributeCount; ++i) {
    const auto& attribute = document_->attributes_[node.firstAttribute + i];
    if (attribute.namespaceId == Document::kNoNamespace &&
        document_->name(attribute.localNameId) == localName) {
      return std::string_view(document_->characters_)
          .substr(attribute.valueOffset, attribute.valueLength);
    }
  }
  return std::nullopt;
}

ElementRange Element::children() const {
  const auto& node = document_->elements_[index_];
  return ElementRange(document_, node.firstChild, Document::kNone, true);
}

ElementRange Element::descendants() const {
  return ElementRange(document_, index_ + 1, document_->elements_[index_].end, false);
}

// ---- Document ---------------------------------------------------------------

Document::Document() {
  names_.emplace_back();
  ids_.emplace(names_.back(), kNoNamespace);
}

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
  const auto id = static_cast<NameId>(document_.names_.size());
  document_.names_.emplace_back(name);
  document_.ids_.emplace(document_.names_.back(), id);
  return id;
}

void DocumentBuilder::startElement(std::string_view namespaceName, std::string_view localName) {
  if (open_.empty() && !document_.elements_.empty()) {
    throw std::logic_error("a document has one document element");
  }
  const std::size_t index = document_.elements_.size();
  if (!open_.empty()) {
    Open& parent = open_.back();
    if (parent.hadChild) {
      document_.elements_[parent.lastChild].nextSibling = index;
    } else {
      document_.elements_[parent.index].firstChild = index;
      parent.hadChild = true;
    }
    parent.lastChild = index;
  }
  Document::Node node{};
  node.namespaceId = intern(namespaceName);
  node.localNameId = intern(localName);
  node.firstAttribute = document_.attributes_.size();
  node.firstChild = Document::kNone;
  node.nextSibling = Document::kNone;
  node.end = Document::kNone;
  document_.elements_.push_back(node);
  open_.push_back({index, Document::kNone, false});
}

void DocumentBuilder::addAttribute(std::string_view namespaceName, std::string_view localName,
                                   std::string_view value) {
  auto& node = document_.elements_[open_.back().index];
  document_.attributes_.push_back({intern(namespaceName), intern(localName),
                                   document_.characters_.size(), value.size()});
  document_.characters_.append(value);
  ++node.attributeCount;
}

// Only the text before the first child element is kept. Until that child
// arrives nothing else is appended to the character store, so the pieces of
// one element's text always lie next to each other there.
void DocumentBuilder::characters(std::string_view data) {
  if (open_.empty() || open_.back().hadChild || data.empty()) return;
  auto& node = document_.elements_[open_.back().index];
  if (!node.hasText) {
    node.hasText = true;
    node.textOffset = document_.characters_.size();
  }
  document_.characters_.append(data);
  node.textLength += data.size();
}

void DocumentBuilder::endElement() {
  document_.elements_[open_.back().index].end = document_.elements_.size();
  open_.pop_back();
}

Document DocumentBuilder::finish() {
  if (!complete()) throw std::logic_error("the document is not complete");
  return std::move(document_);
}

}  // namespace accbridge::xml
