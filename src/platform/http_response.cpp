/*
 * Reads a response body in the charset its content type declares, as text or as JSON. Both paths
 * ask charset() for the name and treat a missing or unknown one as UTF-8. Text falls back to
 * repaired UTF-8, while JSON throws when a declared charset does not decode.
 */
#include "platform/http_response.h"

#include <algorithm>
#include <cctype>

#include "platform/charset.h"
#include "platform/utf8.h"

namespace accbridge::platform {

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isUtf8Name(const std::string& charset) {
  return charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii" ||
         !isKnownCharset(charset);
}

}  // namespace

// Lower-casing first makes the search and later comparisons case-blind: Text/HTML;
// Charset="ISO-8859-2"; x=1 gives iso-8859-2.
std::string HttpResponse::charset() const {
  const std::string type = lowered(contentType);
  const std::size_t key = type.find("charset=");
  if (key == std::string::npos) return {};
  std::string value = type.substr(key + 8);
  value = value.substr(0, value.find(';'));
  value.erase(std::remove_if(value.begin(), value.end(),
                             [](char c) { return c == '"' || c == '\'' || c == ' '; }),
              value.end());
  return value;
}

// The view points into body or decodedText_, so it must not outlive the response. Once
// decodedText_ is set, later changes to body go unseen.
std::string_view HttpResponse::text() const {
  if (decodedText_) return *decodedText_;
  const std::string name = charset();
  if (!isUtf8Name(name)) {
    if (auto decoded = decodeCharset(body, name)) return *(decodedText_ = std::move(decoded));
  }
  if (isValidUtf8(body)) return body;
  return *(decodedText_ = toValidUtf8(body));
}

json::Document HttpResponse::json() const {
  const std::string name = charset();
  if (isUtf8Name(name)) return json::Document::parse(body);
  auto decoded = decodeCharset(body, name);
  if (!decoded) throw json::ParseError("the body does not decode as " + name);
  return json::Document::parseOwned(std::move(*decoded));
}

}  // namespace accbridge::platform
