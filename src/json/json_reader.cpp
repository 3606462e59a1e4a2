#include "json/json.h"

#include <cstring>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace accbridge::json {

bool Value::isInteger() const {
  return kind_ == Kind::Number && text_.find_first_of(".eE") == std::string_view::npos;
}

const Value* Value::find(std::string_view memberName) const {
  if (kind_ != Kind::Object) return nullptr;
  for (const Value& member : children_) {
    if (member.name_ == memberName) return &member;
  }
  return nullptr;
}

// Builds the tree from RapidJSON's SAX events. Containers under construction
// keep their children on one shared stack, so each finished container gets a
// vector of exactly the right size.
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
  struct OpenContainer {
    Value value;
    std::size_t firstChild;
  };

  // RapidJSON hands us a decoded copy. When the source between the quotes is
  // exactly that copy (no escapes), point into the source instead of copying.
  std::string_view keep(const char* str, std::size_t length) {
    const std::size_t end = stream_.Tell();  // just past the closing quote
    if (end >= length + 2) {
      const std::size_t start = end - 1 - length;
      const std::string_view raw = source_.substr(start, length);
      if (source_[start - 1] == '"' && raw.find('\\') == std::string_view::npos &&
          std::memcmp(raw.data(), str, length) == 0) {
        return raw;
      }
    }
    return document_.decoded_.emplace_back(str, length);
  }

  bool add(Kind kind, std::string_view text) {
    Value value;
    value.kind_ = kind;
    value.text_ = text;
    return place(std::move(value));
  }

  bool place(Value value) {
    if (open_.empty()) {
      document_.root_ = std::move(value);
      return true;
    }
    if (open_.back().value.kind_ == Kind::Object) value.name_ = pendingName_;
    pending_.push_back(std::move(value));
    return true;
  }

  bool open(Kind kind) {
    if (open_.size() >= kMaxDepth) {
      tooDeep_ = true;
      return false;
    }
    OpenContainer container;
    container.value.kind_ = kind;
    container.value.name_ =
        (!open_.empty() && open_.back().value.kind_ == Kind::Object) ? pendingName_ : "";
    container.firstChild = pending_.size();
    open_.push_back(std::move(container));
    return true;
  }

  bool close() {
    OpenContainer container = std::move(open_.back());
    open_.pop_back();
    auto first = pending_.begin() + static_cast<std::ptrdiff_t>(container.firstChild);
    container.value.children_.assign(std::make_move_iterator(first),
                                     std::make_move_iterator(pending_.end()));
    pending_.erase(first, pending_.end());
    const std::string_view name = container.value.name_;
    if (open_.empty()) {
      document_.root_ = std::move(container.value);
      return true;
    }
    pending_.push_back(std::move(container.value));
    pending_.back().name_ = name;
    return true;
  }

  Document& document_;
  std::string_view source_;
  const ViewStream& stream_;
  std::vector<OpenContainer> open_;
  std::vector<Value> pending_;
  std::string_view pendingName_;
  bool tooDeep_ = false;
};

namespace {

constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseIterativeFlag;

// RapidJSON refuses numbers beyond the double range (a 400-digit integer,
// 1e400) even when asked only for their text. We take every number's text
// from the original anyway, so such a number is masked in a working copy with
// a harmless number of the same length (keeping every offset) and the text is
// parsed again. Each refusal costs one more pass, so their count is bounded.
constexpr int kMaxMaskedNumbers = 64;

bool maskNumberAt(std::string& text, std::size_t offset) {
  std::size_t end = offset;
  while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr) ++end;
  const std::size_t length = end - offset;
  if (length < 3) return false;
  text.replace(offset, length, "0." + std::string(length - 2, '0'));
  return true;
}

}  // namespace

Document Document::parse(std::string_view text) {
  // The reader stops at a NUL as if the text ended there, which would accept
  // whatever follows it; a raw NUL is never valid JSON, so refuse it here.
  if (text.find('\0') != std::string_view::npos) {
    throw ParseError("JSON text contains a NUL byte");
  }
  std::string masked;  // made only when a number has to be masked
  for (int attempt = 0;; ++attempt) {
    Document document;
    ViewStream stream(masked.empty() ? text : std::string_view(masked));
    TreeBuilder builder(document, text, stream);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, builder);
    if (result) return document;
    if (builder.tooDeep()) throw ParseError("JSON nesting is deeper than the supported limit");
    if (result.Code() == rapidjson::kParseErrorNumberTooBig && attempt < kMaxMaskedNumbers) {
      if (masked.empty()) masked = std::string(text);
      if (maskNumberAt(masked, result.Offset())) continue;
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
