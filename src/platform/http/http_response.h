#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace accbridge::platform {

// A response with any status is a response; only a failed exchange throws.
struct HttpResponse {
  int status = 0;
  std::string body;         // the content, as the server sent it (content codings undone)
  std::string contentType;  // the Content-Type header, empty when absent

  // The charset the response declares, lower case; empty when none.
  std::string charset() const;
  // True when the body is meant as UTF-8: no charset, or a name of UTF-8 or
  // of its ASCII subset.
  bool declaresUtf8() const;
  // The body decoded by its charset (UTF-8 when none is declared). Bytes that
  // do not decode become U+FFFD, so the text is always valid UTF-8. A body
  // that already is valid UTF-8 is not copied: the view points into `body`
  // and, like any decoded copy, lives as long as this response.
  std::string_view text() const;

 private:
  mutable std::optional<std::string> decodedText_;
};

}  // namespace accbridge::platform
