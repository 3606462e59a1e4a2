#pragma once

// A URL taken apart by libcurl's own parser, so that what we check and show
// is exactly what libcurl will use.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace accbridge::platform {

class ParsedUrl {
 public:
  // Parses `text` with libcurl's flags (CURLU_*); gives the parser's code.
  CURLUcode parse(const std::string& text, unsigned flags);
  // One part of the parsed URL; "" when it has none. CURLU_URLDECODE decodes.
  std::string part(CURLUPart which, unsigned flags = 0) const;

 private:
  struct Cleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
  };
  std::unique_ptr<CURLU, Cleanup> handle_{curl_url()};
};

}  // namespace accbridge::platform
