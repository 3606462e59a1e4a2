/*
 * Turns a response's body into valid UTF-8 by the charset its Content-Type names, decoding at most
 * once: a converted copy is kept and served to later text() calls, even if `body` changes
 * afterwards.
 */
#include "platform/http/http_response.h"

#include <algorithm>

#include "platform/system/charset.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace accbridge::platform {

namespace {

// Expects the lower case charset() gives. A name the platform doesn't know counts as UTF-8 too.
bool isUtf8Name(const std::string& charset) {
  return charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii" ||
         !isKnownCharset(charset);
}

}  // namespace

std::string HttpResponse::charset() const {
  const std::string type = text::lowerAscii(contentType);
  const std::size_t key = type.find("charset=");
  if (key == std::string::npos) return {};
  std::string value = type.substr(key + 8);
  // Without a ';' the whole rest stays: `charset="UTF-8"; x=1` and `charset=UTF-8` both give
  // utf-8.
  value = value.substr(0, value.find(';'));
  value.erase(std::remove_if(value.begin(), value.end(),
                             [](char c) { return c == '"' || c == '\'' || c == ' '; }),
              value.end());
  return value;
}

bool HttpResponse::declaresUtf8() const { return isUtf8Name(charset()); }

std::string_view HttpResponse::text() const {
  if (decodedText_) return *decodedText_;
  const std::string name = charset();
  if (!isUtf8Name(name)) {
    // When decoding yields nothing, the body is treated as UTF-8 below.
    if (auto decoded = decodeCharset(body, name)) return *(decodedText_ = std::move(decoded));
  }
  if (text::isValidUtf8(body)) return body;
  return *(decodedText_ = text::toValidUtf8(body));
}

}  // namespace accbridge::platform
