#pragma once

// A parsed XML document as a light element tree: for every element its
// namespace name, local name, attributes, the text before its first child
// element, and its children. Nothing else of the document is kept.
//
// Elements are stored in one array in document order (an element before its
// descendants), so the descendants of an element are exactly the elements
// that follow it up to the end of its subtree: walking them needs neither
// recursion nor a stack, however deep the document nests. Names are interned
// per document, so that comparing names is comparing two numbers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace accbridge::xml {

using NameId = std::uint32_t;

class Document;
class DocumentBuilder;
class Element;

struct AttributeView {
  std::string_view namespaceName;  // empty for an attribute in no namespace
  std::string_view localName;
  std::string_view value;
};

// The elements of a stretch of the document array, in document order: either
// every element in it (descendants) or a chain of siblings (children).
class ElementRange {
 public:
  class iterator;
  iterator begin() const;
  iterator end() const;
  bool empty() const { return first_ == last_; }

 private:
  friend class Element;
  ElementRange(const Document* document, std::uint32_t first, std::uint32_t last, bool siblings)
      : document_(document), first_(first), last_(last), siblings_(siblings) {}
  const Document* document_;
  std::uint32_t first_;
  std::uint32_t last_;
  bool siblings_;
};

class Document {
 public:
  // The id of the empty name, which is the namespace name of every element
  // and attribute in no namespace.
  static constexpr NameId kNoNamespace = 0;

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;
  ~Document() = default;

  Element root() const;
  std::size_t elementCount() const { return elements_.size(); }

  // The id of a name that occurs in the document, or nothing: a name that the
  // document never uses matches none of its elements.
  std::optional<NameId> findName(std::string_view name) const;
  std::string_view name(NameId id) const { return names_[id]; }
  // One more than the largest name id in use: a table indexed by name id
  // needs this many entries.
  std::size_t nameCount() const { return names_.size(); }

 private:
  friend class DocumentBuilder;
  friend class Element;
  friend class ElementRange;
  friend class ElementRange::iterator;

  static constexpr std::uint32_t kNoNode = 0xFFFFFFFFU;

  // 32-bit fields keep a node small and the tree cheap to build; the builder
  // refuses documents too large for them.
  struct Node {
    NameId namespaceId;
    NameId localNameId;
    NameId prefixId;
    std::uint32_t firstAttribute;
    std::uint32_t attributeCount;
    std::uint32_t textOffset;
    std::uint32_t textLength;
    std::uint32_t firstChild;
    std::uint32_t nextSibling;
    std::uint32_t end;  // one past the last element of the subtree
    bool hasText;
  };
  struct Attribute {
    NameId namespaceId;
    NameId localNameId;
    std::uint32_t valueOffset;
    std::uint32_t valueLength;
  };

  Document();
  void clear();
  // Forgets the elements, attributes and texts but keeps the names, so that
  // the next document of a run reuses their ids.
  void clearContent();

  std::string_view characters(std::uint32_t offset, std::uint32_t length) const {
    return std::string_view(characters_.data() + offset, length);
  }

  std::vector<Node> elements_;
  std::vector<Attribute> attributes_;
  std::string characters_;         // every text and attribute value, back to back
  std::deque<std::string> names_;  // a deque never moves its strings: ids_ views them
  std::unordered_map<std::string_view, NameId> ids_;
};

// A handle to one element of a Document; valid as long as the document lives.
class Element {
 public:
  Element(const Document& document, std::uint32_t index) : document_(&document), index_(index) {}

  std::string_view namespaceName() const { return document_->name(namespaceId()); }
  std::string_view localName() const { return document_->name(localNameId()); }
  NameId namespaceId() const { return node().namespaceId; }
  NameId localNameId() const { return node().localNameId; }
  // The prefix the document wrote the element's name with; empty for none.
  std::string_view prefix() const { return document_->name(node().prefixId); }

  // The character data directly inside the element before its first child
  // element, references resolved, CDATA included, white space kept; nothing
  // when there is none.
  std::optional<std::string_view> text() const {
    if (!node().hasText) return std::nullopt;
    return document_->characters(node().textOffset, node().textLength);
  }

  std::vector<AttributeView> attributes() const;
  // The value of the attribute of that name in no namespace, if present.
  std::optional<std::string_view> attribute(std::string_view localName) const;
  // Calls visit(namespaceId, localNameId, value) for each attribute, in the
  // order written, without copying any: for walks over every attribute of a
  // document.
  template <typename Visit>
  void eachAttribute(Visit&& visit) const;

  ElementRange children() const {
    return ElementRange(document_, node().firstChild, Document::kNoNode, true);
  }
  // Every element inside this one at any depth, in document order.
  ElementRange descendants() const {
    return ElementRange(document_, index_ + 1, node().end, false);
  }

  std::uint32_t index() const { return index_; }
  // One past the last element of this element's subtree: the index of the
  // element that follows it outside it, in document order.
  std::uint32_t subtreeEnd() const { return node().end; }

 private:
  const Document::Node& node() const { return document_->elements_[index_]; }

  const Document* document_;
  std::uint32_t index_;
};

class ElementRange::iterator {
 public:
  using value_type = Element;
  using difference_type = std::ptrdiff_t;
  using reference = Element;
  using pointer = void;
  using iterator_category = std::forward_iterator_tag;

  Element operator*() const { return Element(*document_, position_); }
  iterator& operator++() {
    position_ = siblings_ ? document_->elements_[position_].nextSibling : position_ + 1;
    return *this;
  }
  bool operator==(const iterator& other) const { return position_ == other.position_; }
  bool operator!=(const iterator& other) const { return position_ != other.position_; }

 private:
  friend class ElementRange;
  iterator(const Document* document, std::uint32_t position, bool siblings)
      : document_(document), position_(position), siblings_(siblings) {}
  const Document* document_;
  std::uint32_t position_;
  bool siblings_;
};

inline ElementRange::iterator ElementRange::begin() const {
  return iterator(document_, first_, siblings_);
}
inline ElementRange::iterator ElementRange::end() const {
  return iterator(document_, last_, siblings_);
}
inline Element Document::root() const { return Element(*this, 0); }

template <typename Visit>
void Element::eachAttribute(Visit&& visit) const {
  const Document::Node& own = node();
  for (std::uint32_t i = 0; i < own.attributeCount; ++i) {
    const Document::Attribute& attribute = document_->attributes_[own.firstAttribute + i];
    visit(attribute.namespaceId, attribute.localNameId,
          document_->characters(attribute.valueOffset, attribute.valueLength));
  }
}

// Builds a Document from parser events, in document order. The reader drives
// it; the extraction only ever sees the finished Document.
class DocumentBuilder {
 public:
  DocumentBuilder();

  NameId intern(std::string_view name);
  void startElement(NameId namespaceId, NameId localNameId,
                    NameId prefixId = Document::kNoNamespace);
  void addAttribute(NameId namespaceId, NameId localNameId, std::string_view value);
  // Only the text before an element's first child element is kept; the
  // parser reports the white space between elements as text too, so the test
  // for that is made here, without a call.
  void characters(std::string_view data) {
    if (open_.empty() || open_.back().lastChild != Document::kNoNode || data.empty()) return;
    keepText(data);
  }
  void endElement();

  bool complete() const { return open_.empty() && !document_.elements_.empty(); }
  // The finished document; throws std::logic_error when it is not complete.
  const Document& document() const;
  Document finish();
  // Empties the document for the next one, keeping the storage and the
  // interned names (all of them once the table has grown large).
  void reset();
  // Changes whenever the interned names are forgotten: ids given out under
  // an earlier value mean nothing any more.
  std::uint64_t nameGeneration() const { return nameGeneration_; }

 private:
  struct Open {
    std::uint32_t index;
    std::uint32_t lastChild;
  };

  std::uint32_t appendCharacters(std::string_view data);
  void keepText(std::string_view data);

  Document document_;
  std::vector<Open> open_;
  std::uint64_t nameGeneration_ = 0;
};

}  // namespace accbridge::xml
