#include "json/json.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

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

// RapidJSON input stream over a view. The reader treats '\0' as the end, so
// Peek and Take give '\0' past the end instead of reading beyond it.
class ViewStream {
 public:
  using Ch = char;
  explicit ViewStream(std::string_view text) : text_(text) {}
  Ch Peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
  Ch Take() { return position_ < text_.size() ? text_[position_++] : '\0'; }
  std::size_t Tell() const { return position_; }
  // Write operations are only used for in-place parsing, which we never do.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch /*c*/) {}
  void Flush() {}
  std::size_t PutEnd(Ch* /*begin*/) { return 0; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Builds the tree from RapidJSON's SAX events. Every value goes onto one
// stack, an open container first and its children after it; when the
// container closes, its children move into the Document's blocks as one run,
// so each container costs one copy of its children and no allocation of its own.
class TreeBuilder {
 public:
  TreeBuilder(Document& document, std::string_view source, const ViewStream& stream)
      : document_(document), source_(source), stream_(stream) {}

  bool Null() { return add(Kind::Null, {}); }
  bool Bool(bool b) { return add(b ? Kind::True : Kind::False, {}); }
  bool RawNumber(const char* /*str*/, rapidjson::SizeType length, bool /*copy*/) {
    // A number never holds escapes: its text ends where the stream stands.
    const std::size_t end = stream_.Tell();
    return add(Kind::Number, source_.substr(end - length, length));
  }
  bool String(const char* str, rapidjson::SizeType length, bool /*copy*/) {
    return add(Kind::String, keep(str, length));
  }
  bool Key(const char* str, rapidjson::SizeType length, bool /*copy*/) {
    if (length > Value::kMaxNameSize) return false;
    pendingName_ = keep(str, length);
    return true;
  }
  bool StartObject() { return open(Kind::Object); }
  bool EndObject(rapidjson::SizeType /*count*/) { return close(); }
  bool StartArray() { return open(Kind::Array); }
  bool EndArray(rapidjson::SizeType /*count*/) { return close(); }
  // Unused with kParseNumbersAsStringsFlag, but required by the handler concept.
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(int64_t) { return false; }
  bool Uint64(uint64_t) { return false; }
  bool Double(double) { return false; }

  bool tooDeep() const { return tooDeep_; }

 private:
  // Small containers share blocks of this many values; a larger one gets a
  // block of its own so that no block is left mostly empty.
  static constexpr std::size_t kValueBlock = 16384;
  static constexpr std::size_t kTextBlock = 65536;

  // RapidJSON hands us a decoded copy. When the source right before the
  // closing quote holds that many bytes with no backslash, and an opening
  // quote stands before them, the string had no escapes and the source is the
  // decoded text: point into it instead of copying.
  std::string_view keep(const char* str, std::size_t length) {
    const std::size_t end = stream_.Tell();  // just past the closing quote
    if (end >= length + 2) {
      const std::size_t start = end - 1 - length;
      const std::string_view raw = source_.substr(start, length);
      if (source_[start - 1] == '"' && raw.find('\\') == std::string_view::npos) return raw;
    }
    return storeText(str, length);
  }

  std::string_view storeText(const char* str, std::size_t length) {
    auto& blocks = document_.textBlocks_;
    if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < length) {
      blocks.emplace_back().reserve(std::max(length, kTextBlock));
    }
    std::vector<char>& block = blocks.back();
    const std::size_t offset = block.size();
    block.insert(block.end(), str, str + length);
    return std::string_view(block.data() + offset, length);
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

  bool add(Kind kind, std::string_view text) {
    Value value;
    value.kind_ = static_cast<std::uint32_t>(kind);
    value.text_ = text.data();
    value.size_ = static_cast<std::uint32_t>(text.size());
    return place(value);
  }

  bool place(Value value) {
    if (open_.empty()) {
      document_.root_ = value;
      return true;
    }
    if (stack_[open_.back()].kind() == Kind::Object) {
      value.name_ = pendingName_.data();
      value.nameSize_ = static_cast<std::uint32_t>(pendingName_.size());
    }
    stack_.push_back(value);
    return true;
  }

  bool open(Kind kind) {
    if (open_.size() >= kMaxDepth) {
      tooDeep_ = true;
      return false;
    }
    Value container;
    container.kind_ = static_cast<std::uint32_t>(kind);
    container.children_ = nullptr;
    if (open_.empty()) {
      stack_.push_back(container);
    } else {
      place(container);
    }
    open_.push_back(stack_.size() - 1);
    return true;
  }

  bool close() {
    const std::size_t index = open_.back();
    open_.pop_back();
    const std::size_t count = stack_.size() - index - 1;
    if (count > UINT32_MAX) return false;
    Value& container = stack_[index];
    container.children_ = storeValues(stack_.data() + index + 1, count);
    container.size_ = static_cast<std::uint32_t>(count);
    stack_.resize(index + 1);
    if (open_.empty()) {
      document_.root_ = container;
      stack_.clear();
    }
    return true;
  }

  Document& document_;
  std::string_view source_;
  const ViewStream& stream_;
  std::vector<Value> stack_;
  std::vector<std::size_t> open_;  // where each open container stands on the stack
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t sharedBlock_ = kNone;  // index of the block that small containers share
  std::string_view pendingName_;
  bool tooDeep_ = false;
};

namespace {

constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseIterativeFlag;

// RapidJSON refuses two things that are valid JSON text, and we parse the
// text again with such a spot masked in a working copy (keeping every offset):
//  - numbers beyond the double range (a 400-digit integer, 1e400), even when
//    asked only for their text. We take every number's text from the original
//    anyway, so the mask is a harmless number of the same length.
//  - a \u escape of a high surrogate that no low surrogate follows. Masked as
//    an unpaired low surrogate, which RapidJSON lets through, it becomes three
//    bytes that are not valid UTF-8 and that every writer checking its text
//    refuses, as it does any other unpaired surrogate.
// Each refusal costs one more pass, so their count is bounded.
constexpr int kMaxMasked = 64;

bool maskNumberAt(std::string& text, std::size_t offset) {
  std::size_t end = offset;
  while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr) ++end;
  const std::size_t length = end - offset;
  if (length < 3) return false;
  text.replace(offset, length, "0." + std::string(length - 2, '0'));
  return true;
}

// `offset` is where the escape's backslash stands: \uD800 to \uDBFF.
bool maskHighSurrogateAt(std::string& text, std::size_t offset) {
  if (offset + 6 > text.size() || text.compare(offset, 2, "\\u") != 0) return false;
  if (text[offset + 2] != 'D' && text[offset + 2] != 'd') return false;
  if (std::strchr("89abAB", text[offset + 3]) == nullptr) return false;
  text[offset + 3] = 'C';
  return true;
}

}  // namespace

Document Document::parse(std::string_view text) {
  // The reader stops at a NUL as if the text ended there, which would accept
  // whatever follows it; a raw NUL is never valid JSON, so refuse it here.
  if (text.find('\0') != std::string_view::npos) {
    throw ParseError("JSON text contains a NUL byte");
  }
  std::string masked;  // made only when something has to be masked
  for (int attempt = 0;; ++attempt) {
    Document document;
    ViewStream stream(masked.empty() ? text : std::string_view(masked));
    TreeBuilder builder(document, text, stream);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, builder);
    if (result) return document;
    if (builder.tooDeep()) throw ParseError("JSON nesting is deeper than the supported limit");
    const bool numberTooBig = result.Code() == rapidjson::kParseErrorNumberTooBig;
    const bool loneSurrogate = result.Code() == rapidjson::kParseErrorStringUnicodeSurrogateInvalid;
    if ((numberTooBig || loneSurrogate) && attempt < kMaxMasked) {
      if (masked.empty()) masked = std::string(text);
      if (numberTooBig ? maskNumberAt(masked, result.Offset())
                       : maskHighSurrogateAt(masked, result.Offset())) {
        continue;
      }
    }
    throw ParseError(std::string(rapidjson::GetParseError_En(result.Code())) + " (at byte " +
                     std::to_string(result.Offset()) + ")");
  }
}

}  // namespace accbridge::json

namespace accbridge::json {

Document Document::parseOwned(std::string text) {
  auto source = std::make_unique<const std::string>(std::move(text));
  Document document = parse(*source);
  document.ownedSource_ = std::move(source);
  return document;
}

}  // namespace accbridge::json
