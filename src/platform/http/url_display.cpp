#include "platform/http/url_display.h"

#include <algorithm>

#include "platform/curl/curl_url.h"

namespace accbridge::platform {

namespace {

constexpr std::size_t kShortestSecret = 4;

// For text that is not a valid URL: whatever stands before the last "@" may
// be a password with a character that should have been encoded.
std::string conservativeForm(const std::string& url) {
  const std::size_t separator = url.find("://");
  if (separator == std::string::npos) return "(not a URL)";
  const std::string scheme = url.substr(0, separator);
  std::string rest = url.substr(separator + 3);
  const std::size_t at = rest.rfind('@');
  if (at != std::string::npos) rest = rest.substr(at + 1);
  return scheme + "://" + rest.substr(0, rest.find_first_of("/?# "));
}

}  // namespace

std::string displayUrl(const std::string& url) {
  ParsedUrl parsed;
  if (parsed.parse(url, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return conservativeForm(url);
  const std::string port = parsed.part(CURLUPART_PORT);
  return parsed.part(CURLUPART_SCHEME) + "://" + parsed.part(CURLUPART_HOST) +
         (port.empty() ? "" : ":" + port) + parsed.part(CURLUPART_PATH);
}

std::string withoutSecretsOf(std::string text, const std::string& url) {
  std::vector<std::string> secrets;
  const std::size_t separator = url.find("://");
  const std::string rest = separator == std::string::npos ? url : url.substr(separator + 3);
  const std::size_t at = rest.rfind('@');
  if (at != std::string::npos) secrets.push_back(rest.substr(0, at));
  const std::size_t query = rest.find_first_of("?#", at == std::string::npos ? 0 : at);
  if (query != std::string::npos) secrets.push_back(rest.substr(query + 1));
  ParsedUrl parsed;
  if (parsed.parse(url, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    for (CURLUPart which : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_QUERY}) {
      secrets.push_back(parsed.part(which));
      secrets.push_back(parsed.part(which, CURLU_URLDECODE));
    }
  }
  // The whole URL first, so that it reads as its shown form, not as stars.
  if (!url.empty()) {
    const std::string shown = displayUrl(url);
    for (std::size_t found = text.find(url); found != std::string::npos;
         found = text.find(url, found + shown.size())) {
      text.replace(found, url.size(), shown);
    }
  }
  return withoutSecrets(std::move(text), secrets);
}

std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets) {
  std::vector<std::string> ordered(secrets);
  // Longer secrets first, so that a part of one never hides the rest of it.
  std::sort(ordered.begin(), ordered.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : ordered) {
    // Starring every "u" of a one-letter user name would wreck the text and
    // hide nothing worth hiding.
    if (secret.size() < kShortestSecret) continue;
    for (std::size_t found = text.find(secret); found != std::string::npos;
         found = text.find(secret, found + 3)) {
      text.replace(found, secret.size(), "***");
    }
  }
  return text;
}

}  // namespace accbridge::platform
