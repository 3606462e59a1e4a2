#pragma once

// A read-only JSON tree that keeps what our outputs need and most libraries
// lose: members in document order (duplicates included) and every number's
// exact source text, so that integers of any size survive untouched.
//
// Strings and numbers are views. Where a string had no escapes the view points
// straight into the parsed text, so the text must outlive the Document; strings
// with escapes are decoded into storage owned by the Document.

#include <cstddef>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace accbridge::json {

enum class Kind { Null, False, True, Number, String, Array, Object };

class Value {
 public:
  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBool() const { return kind_ == Kind::True || kind_ == Kind::False; }
  bool isNumber() const { return kind_ == Kind::Number; }
  bool isString() const { return kind_ == Kind::String; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isObject() const { return kind_ == Kind::Object; }

  // A string's decoded characters, or a number's text exactly as written.
  std::string_view text() const { return text_; }
  // True for a number written without a fraction or an exponent.
  bool isInteger() const;

  // Array elements, or an object's member values in document order.
  const std::vector<Value>& children() const { return children_; }
  std::size_t size() const { return children_.size(); }
  bool empty() const { return children_.empty(); }
  // The member name of a value that sits in an object.
  std::string_view name() const { return name_; }
  // The first member of this object with the given name, or nullptr.
  const Value* find(std::string_view memberName) const;

 private:
  friend class TreeBuilder;
  Kind kind_ = Kind::Null;
  std::string_view text_;
  std::string_view name_;
  std::vector<Value> children_;
};

class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Document {
 public:
  // Parses UTF-8 JSON text strictly: the whole text must be one JSON value,
  // strings must be valid UTF-8. Throws ParseError. The returned Document may
  // point into `text`, which must stay alive and unchanged while it is used.
  static Document parse(std::string_view text);
  // The same for a text that the Document keeps for itself.
  static Document parseOwned(std::string text);

  const Value& root() const { return root_; }

 private:
  friend class TreeBuilder;
  Value root_;
  std::unique_ptr<const std::string> ownedSource_;
  // Decoded copies of strings that held escapes; deque keeps them in place.
  std::deque<std::string> decoded_;
};

// Documents nested deeper than this are refused rather than risking the stack.
constexpr std::size_t kMaxDepth = 1000;

}  // namespace accbridge::json
