/*
 * Parses a response body as JSON, straight from its bytes when declared UTF-8, otherwise from a
 * decoded text handed over to the document.
 */
#include "api/response_json.h"

#include "platform/charset.h"

namespace accbridge {

json::Document responseJson(const platform::HttpResponse& response) {
  if (response.declaresUtf8()) return json::Document::parse(response.body);
  const std::string name = response.charset();
  auto decoded = platform::decodeCharset(response.body, name);
  if (!decoded) throw json::ParseError("the body does not decode as " + name);
  return json::Document::parseOwned(std::move(*decoded));
}

}  // namespace accbridge
