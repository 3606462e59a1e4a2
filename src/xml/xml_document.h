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
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace accbridge::xml {

class Document;
class DocumentBuilder;

using NameId = std::uint32_t;

class Element;

// The elements of a range of the document array, in document order. With a
// sibling step the range visits children only; without, every element in it.
class ElementRange {
 public:
  class iterator;
  iterator begin() const;
  iterator end() const;
  bool empty() const { return first_ == last_; }

 private:
  friend class Element;
  ElementRange(const Document* document, std::size_t first, std::size_t last, bool siblings)
      : document_(document), first_(first), last_(last), siblings_(siblings) {}
  const Document* document_;
  std::size_t first_;
  std::size_t last_;
  bool siblings_;
};

struct AttributeView {
  std::string_view namespaceName;  // empty for an attribute in no namespace
  std::string_view localName;
  std::string_view value;
};

// A handle to one element of a Document; valid as long as the document lives.
class Element {
 public:
  Element(const Document& document, std::size_t index) : document_(&document), index_(index) {}

  std::string_view namespaceName() const;  // empty for an element in no namespace
  std::string_view localName() const;
  NameId namespaceId() const;
  NameId localNameId() const;

  // The character data directly inside the element before its first child
  // element, references resolved, CDATA included, white space kept; nothing
  // when there is none.
  std::optional<std::string_view> text() const;

  std::vector<AttributeView> attributes() const;
  // The value of the attribute of that name in no namespace, if present.
  std::optional<std::string_view> attribute(std::string_view localName) const;

  ElementRange children() const;
  // Every element inside this one at any depth, in document order.
  ElementRange descendants() const;

  std::size_t index() const { return index_; }
  bool operator==(const Element& other) const {
    return document_ == other.document_ && index_ == other.index_;
  }
  bool operator!=(const Element& other) const { return !(*this == other); }

 private:
  const Document* document_;
  std::size_t index_;
};

class ElementRange::iterator {
 public:
  using value_type = Element;
  using difference_type = std::ptrdiff_t;
  using reference = Element;
  using pointer = void;
  using iterator_category = std::forward_iterator_tag;

  Element operator*() const { return Element(*document_, position_); }
  iterator& operator++();
  bool operator==(const iterator& other) const { return position_ == other.position_; }
  bool operator!=(const iterator& other) const { return position_ != other.position_; }

 private:
  friend class ElementRange;
  iterator(const Document* document, std::size_t position, bool siblings)
      : document_(document), position_(position), siblings_(siblings) {}
  const Document* document_;
  std::size_t position_;
  bool siblings_;
};

class Document {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The id of the empty name, which is the namespace name of every element
  // and attribute in no namespace.
  static constexpr NameId kNoNamespace = 0;

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  Element root() const { return Element(*this, 0); }
  std::size_t elementCount() const { return elements_.size(); }

  // The id of a name that occurs in the document, or nothing: a name that the
  // document never uses matches none of its elements.
  std::optional<NameId> findName(std::string_view name) const;
  std::string_view name(NameId id) const { return names_[id]; }

 private:
  friend class DocumentBuilder;
  friend class Element;
  friend class ElementRange::iterator;

  struct Node {
    NameId namespaceId;
    NameId localNameId;
    std::size_t firstAttribute;
    std::size_t attributeCount;
    std::size_t textOffset;
    std::size_t textLength;
    bool hasText;
    std::size_t firstChild;
    std::size_t nextSibling;
    std::size_t end;  // one past the last element of the subtree
  };
  struct Attribute {
    NameId namespaceId;
    NameId localNameId;
    std::size_t valueOffset;
    std::size_t valueLength;
  };

  Document();

  std::vector<Node> elements_;
  std::vector<Attribute> attributes_;
  std::string characters_;  // every text and attribute value, back to back
  std::deque<std::string> names_;  // a deque never moves its strings: ids_ views them
  std::unordered_map<std::string_view, NameId> ids_;
};

// Builds a Document from parser events, in document order. The reader
// drives it; the extraction only ever sees the finished Document.
class DocumentBuilder {
 public:
  DocumentBuilder();

  void startElement(std::string_view namespaceName, std::string_view localName);
  void addAttribute(std::string_view namespaceName, std::string_view localName,
                    std::string_view value);
  void characters(std::string_view data);
  void endElement();

  bool complete() const { return open_.empty() && !document_.elements_.empty(); }
  Document finish();

 private:
  struct Open {
    std::size_t index;
    std::size_t lastChild;
    bool hadChild;
  };

  NameId intern(std::string_view name);

  Document document_;
  std::vector<Open> open_;
};

}  // namespace accbridge::xml
