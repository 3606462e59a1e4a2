#include "json/json.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "json/json_events.h"
#include "json/json_push_parser.h"

namespace accbridge::json {

bool Value::isInteger() const {
  return kind() == Kind::Number && text().find_first_of(".eE") == std::string_view::npos;
}

const Value* Value::find(std::string_view memberName) const {
  if (kind() != Kind::Object) return nullptr;
  for (const Value& member : children()) {
    if (member.name() == memberName) return &member;
  }
  return nullptr;
}

// Builds the tree from the reader's events. Every value goes onto one
// stack, an open container first and its children after it; when the
// container closes, its children move into the Document's blocks as one run,
// so each container costs one copy of its children and no allocation of its own.
class TreeBuilder final : public Events {
 public:
  TreeBuilder(Document& document, std::string_view source) : document_(document), source_(source) {}

  void null() override { add(Kind::Null, {}); }
  void boolean(bool value) override { add(value ? Kind::True : Kind::False, {}); }
  void number(std::string_view text) override { add(Kind::Number, keep(text)); }
  void string(std::string_view text) override { add(Kind::String, keep(text)); }
  void key(std::string_view name) override { pendingName_ = keep(name); }
  void startObject() override { open(Kind::Object); }
  void endObject() override { close(); }
  void startArray() override { open(Kind::Array); }
  void endArray() override { close(); }

 private:
  // Small containers share blocks of this many values; a larger one gets a
  // block of its own so that no block is left mostly empty.
  static constexpr std::size_t kValueBlock = 16384;
  static constexpr std::size_t kTextBlock = 65536;

  // The reader hands on a view into the text it was fed wherever the text
  // holds the value as it is (a number, a string without escapes); that view
  // is kept as it is. A decoded string lies in the reader's own buffer, which
  // the next value reuses, so it is copied.
  std::string_view keep(std::string_view text) {
    if (text.size() > UINT32_MAX) throw ParseError("JSON: a string or number is too long");
    const std::less_equal<const char*> notAfter;
    if (notAfter(source_.data(), text.data()) &&
        notAfter(text.data() + text.size(), source_.data() + source_.size())) {
      return text;
    }
    return storeText(text);
  }

  std::string_view storeText(std::string_view text) {
    auto& blocks = document_.textBlocks_;
    if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < text.size()) {
      blocks.emplace_back().reserve(std::max(text.size(), kTextBlock));
    }
    std::vector<char>& block = blocks.back();
    const std::size_t offset = block.size();
    block.insert(block.end(), text.begin(), text.end());
    return std::string_view(block.data() + offset, text.size());
  }

  const Value* storeValues(const Value* first, std::size_t count) {
    auto& blocks = document_.valueBlocks_;
    if (count == 0) return nullptr;
    if (count > kValueBlock / 4) {
      blocks.emplace_back(first, first + count);
      return blocks.back().data();
    }
    // Big blocks made in between do not end the shared block.
    if (sharedBlock_ == kNone ||
        blocks[sharedBlock_].capacity() - blocks[sharedBlock_].size() < count) {
      blocks.emplace_back().reserve(kValueBlock);
      sharedBlock_ = blocks.size() - 1;
    }
    std::vector<Value>& block = blocks[sharedBlock_];
    const std::size_t offset = block.size();
    block.insert(block.end(), first, first + count);
    return block.data() + offset;
  }

  void add(Kind kind, std::string_view text) {
    Value value;
    value.kind_ = static_cast<std::uint32_t>(kind);
    value.text_ = text.data();
    value.size_ = static_cast<std::uint32_t>(text.size());
    place(value);
  }

  void place(Value value) {
    if (open_.empty()) {
      document_.root_ = value;
      return;
    }
    if (stack_[open_.back()].kind() == Kind::Object) {
      value.name_ = pendingName_.data();
      value.nameSize_ = static_cast<std::uint32_t>(pendingName_.size());
    }
    stack_.push_back(value);
  }

  // The reader keeps nesting within kMaxDepth.
  void open(Kind kind) {
    Value container;
    container.kind_ = static_cast<std::uint32_t>(kind);
    container.children_ = nullptr;
    if (open_.empty()) {
      stack_.push_back(container);
    } else {
      place(container);
    }
    open_.push_back(stack_.size() - 1);
  }

  void close() {
    const std::size_t index = open_.back();
    open_.pop_back();
    const std::size_t count = stack_.size() - index - 1;
    if (count > UINT32_MAX) throw ParseError("JSON: a container holds too many values");
    Value& container = stack_[index];
    container.children_ = storeValues(stack_.data() + index + 1, count);
    container.size_ = static_cast<std::uint32_t>(count);
    stack_.resize(index + 1);
    if (open_.empty()) {
      document_.root_ = container;
      stack_.clear();
    }
  }

  Document& document_;
  std::string_view source_;
  std::vector<Value> stack_;
  std::vector<std::size_t> open_;  // where each open container stands on the stack
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t sharedBlock_ = kNone;  // index of the block that small containers share
  std::string_view pendingName_;
};

Document Document::parse(std::string_view text) {
  // One reader for every JSON text: the whole text is one piece to it.
  Document document;
  TreeBuilder builder(document, text);
  PushParser reader(builder);
  reader.feed(text);
  reader.finish();
  return document;
}

Document Document::parseOwned(std::string text) {
  auto source = std::make_unique<const std::string>(std::move(text));
  Document document = parse(*source);
  document.ownedSource_ = std::move(source);
  return document;
}

}  // namespace accbridge::json
