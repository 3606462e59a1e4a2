#pragma once

// Reading an answer's body while it arrives: as JSON, decoded strictly by its
// declared charset as responseJson decodes it, and as the response text that
// the default output writes, kept in a spool beside the output path. Neither
// throws while the body arrives: a transfer must never break off because of
// what it carries, so failures are kept for the output to act on.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_events.h"
#include "json/json_push_parser.h"
#include "platform/files/spooled_file.h"
#include "platform/http/http_response.h"
#include "platform/system/charset.h"
#include "text/utf8.h"

namespace accbridge {

// Bytes of an output kept in memory before they go to a file staged beside
// it. Small, as every fresh page costs a fault; large enough that most
// answers never need a file.
constexpr std::size_t kSpoolMemoryLimit = std::size_t{256} << 10;

class JsonBodyReader {
 public:
  // `head` gives the declared charset (its body is not read).
  JsonBodyReader(const platform::HttpResponse& head, json::Events& events);
  void feed(std::string_view bytes);
  void finish();
  // Why the body is not JSON, once that is known.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  void parse(std::string_view text);

  std::string charset_;
  std::unique_ptr<platform::CharsetDecoder> decoder_;  // none for UTF-8
  json::PushParser parser_;
  std::string decoded_;
  std::optional<std::string> failure_;
};

// HttpResponse::text() of the body, with every LF written as CR LF.
class ResponseTextSpool {
 public:
  // `wantedOnlyIfJson`: the text is of use only when the body is JSON, which
  // a UTF-8 body can only be when it is valid UTF-8; then it is the bytes as
  // they are, with no repair to make.
  ResponseTextSpool(const platform::HttpResponse& head, platform::OutputTarget& target,
                    bool wantedOnlyIfJson);
  void feed(std::string_view bytes);
  void finish();
  // Puts the text in place of the target. Throws platform::FileError.
  void commit();

 private:
  // The text decoded by the declared charset, while the body decodes: it is
  // the text unless some byte does not decode.
  std::unique_ptr<platform::CharsetDecoder> decoder_;
  std::unique_ptr<platform::SpooledFile> decoded_;
  // The body as UTF-8 with broken sequences replaced: the text otherwise.
  std::optional<text::Utf8Repair> repair_;
  platform::SpooledFile repaired_;
  std::string piece_;
};

}  // namespace accbridge
