/*
 * Reads single parts out of a URL that libcurl has split; parse() fills the handle that every
 * later part() call reads.
 */
#include "platform/curl/curl_url.h"

namespace accbridge::platform {

namespace {

struct TextCleanup {
  void operator()(char* text) const { curl_free(text); }
};

}  // namespace

CURLUcode ParsedUrl::parse(const std::string& text, unsigned flags) {
  if (!handle_) return CURLUE_OUT_OF_MEMORY;
  return curl_url_set(handle_.get(), CURLUPART_URL, text.c_str(), flags);
}

std::string ParsedUrl::part(CURLUPart which, unsigned flags) const {
  char* raw = nullptr;
  // Every failure reads as an empty string, an absent part and a missing handle alike.
  if (!handle_ || curl_url_get(handle_.get(), which, &raw, flags) != CURLUE_OK) return {};
  const std::unique_ptr<char, TextCleanup> text(raw);
  return text ? std::string(text.get()) : std::string();
}

}  // namespace accbridge::platform
