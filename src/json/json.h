#pragma once

// A read-only JSON tree that keeps what our outputs need and most libraries
// lose: members in document order (duplicates included) and every number's
// exact source text, so that integers of any size survive untouched.
//
// Strings and numbers are views. Where a string had no escapes the view points
// straight into the parsed text, so the text must outlive the Document; strings
// with escapes are decoded into storage owned by the Document.
//
// Answers can hold millions of values, so a value is kept small (24 bytes):
// a container's children lie side by side in blocks that the Document owns.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace accbridge::json {

enum class Kind : std::uint8_t { Null, False, True, Number, String, Array, Object };

class ValueRange;

class Value {
 public:
  Value() : text_(nullptr), nameSize_(0), kind_(0) {}

  Kind kind() const { return static_cast<Kind>(kind_); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::True || kind() == Kind::False; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isString() const { return kind() == Kind::String; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }

  // A string's decoded characters, or a number's text exactly as written.
  std::string_view text() const {
    return isContainer() ? std::string_view() : std::string_view(text_, size_);
  }
  // True for a number written without a fraction or an exponent.
  bool isInteger() const;

  // Array elements, or an object's member values in document order.
  ValueRange children() const;
  std::size_t size() const { return isContainer() ? size_ : 0; }
  bool empty() const { return size() == 0; }
  // The member name of a value that sits in an object.
  std::string_view name() const { return std::string_view(name_, nameSize_); }
  // The first member of this object with the given name, or nullptr.
  const Value* find(std::string_view memberName) const;

 private:
  friend class TreeBuilder;
  bool isContainer() const { return kind() == Kind::Array || kind() == Kind::Object; }

  union {
    const char* text_;       // strings and numbers
    const Value* children_;  // arrays and objects
  };
  const char* name_ = nullptr;
  std::uint32_t size_ = 0;  // text length, or number of children
  std::uint32_t nameSize_ : 29;
  std::uint32_t kind_ : 3;

 public:
  // Longest member name the packed layout can hold.
  static constexpr std::size_t kMaxNameSize = (std::size_t{1} << 29) - 1;
};

// The children of a value: a view of values lying side by side.
class ValueRange {
 public:
  ValueRange() = default;
  ValueRange(const Value* first, std::size_t count) : first_(first), count_(count) {}

  const Value* begin() const { return first_; }
  const Value* end() const { return first_ + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Value& operator[](std::size_t index) const { return first_[index]; }
  const Value& front() const { return first_[0]; }
  const Value& back() const { return first_[count_ - 1]; }

 private:
  const Value* first_ = nullptr;
  std::size_t count_ = 0;
};

inline ValueRange Value::children() const {
  return isContainer() ? ValueRange(children_, size_) : ValueRange();
}

class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Document {
 public:
  // Parses UTF-8 JSON text strictly, with the reader of json_push_parser.h:
  // the whole text must be one JSON value and must be valid UTF-8; a number
  // is RFC 8259's `-? int frac? exp?` of any length. A \u escape of an
  // unpaired surrogate is valid JSON but no character; its string keeps three
  // bytes in its place that are not valid UTF-8, for a writer to refuse.
  // Throws ParseError. The returned Document may point into `text`, which
  // must stay alive and unchanged while it is used.
  static Document parse(std::string_view text);
  // The same for a text that the Document keeps for itself.
  static Document parseOwned(std::string text);

  const Value& root() const { return root_; }

 private:
  friend class TreeBuilder;
  Value root_;
  std::unique_ptr<const std::string> ownedSource_;
  // Blocks of children and of decoded strings. A block never grows past the
  // capacity it was made with, so the values and texts in it stay in place.
  std::vector<std::vector<Value>> valueBlocks_;
  std::vector<std::vector<char>> textBlocks_;
};

// Documents nested deeper than this are refused rather than risking the stack.
constexpr std::size_t kMaxDepth = 1000;

}  // namespace accbridge::json
