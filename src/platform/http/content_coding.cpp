#include "platform/http/content_coding.h"

#include "text/ascii.h"

namespace accbridge::platform {

namespace {

// More codings than this on one body is a broken or a hostile server; each
// one costs a decoder and its buffers.
constexpr std::size_t kMaxCodings = 5;
constexpr std::size_t kMaxQuotedName = 40;

// A name from the server as a diagnostic may show it: printable ASCII only.
std::string quotable(std::string_view name) {
  std::string shown;
  for (const char c : name.substr(0, kMaxQuotedName)) {
    shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return shown;
}

Compression codingNamed(std::string_view token) {
  const std::string name = text::lowerAscii(token);
  // x-gzip is the name gzip had before HTTP/1.1; it still means gzip.
  if (name == "gzip" || name == "x-gzip") return Compression::kGzip;
  if (name == "deflate") return Compression::kDeflate;
  throw DecodingError("the answer is compressed as \"" + quotable(token) +
                      "\", which was not asked for (only " + kAcceptedCodings + ")");
}

}  // namespace

std::vector<Compression> contentCodings(std::string_view contentEncoding) {
  std::vector<Compression> codings;
  while (!contentEncoding.empty()) {
    const std::size_t comma = contentEncoding.find(',');
    const std::string_view token = text::trimAscii(contentEncoding.substr(0, comma));
    contentEncoding.remove_prefix(comma == std::string_view::npos ? contentEncoding.size()
                                                                  : comma + 1);
    if (token.empty() || text::equalsIgnoringCase(token, "identity")) continue;
    codings.push_back(codingNamed(token));
    if (codings.size() > kMaxCodings) {
      throw DecodingError("the answer names more content codings than the client undoes");
    }
  }
  return codings;
}

std::string codingList(const std::vector<Compression>& codings) {
  std::string list;
  for (const Compression coding : codings) {
    if (!list.empty()) list += ", ";
    list += codingName(coding);
  }
  return list;
}

BodyDecoding::BodyDecoding(const std::vector<Compression>& codings, InflateDecoder::Output output) {
  // Built from the content outwards: the coding applied first is undone last.
  InflateDecoder::Output next = std::move(output);
  std::vector<std::unique_ptr<InflateDecoder>> outermostLast;
  for (const Compression coding : codings) {
    outermostLast.push_back(std::make_unique<InflateDecoder>(coding, std::move(next)));
    InflateDecoder* stage = outermostLast.back().get();
    next = [stage](std::string_view bytes) { stage->feed(bytes); };
  }
  stages_.assign(std::make_move_iterator(outermostLast.rbegin()),
                 std::make_move_iterator(outermostLast.rend()));
  first_ = std::move(next);
}

void BodyDecoding::feed(std::string_view encoded) {
  received_ += encoded.size();
  first_(encoded);
}

void BodyDecoding::finish() {
  for (const auto& stage : stages_) stage->finish();
}

}  // namespace accbridge::platform
