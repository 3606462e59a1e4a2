#include "platform/proxy/proxy_bypass.h"

#include <algorithm>
#include <optional>

#include "platform/curl/curl_url.h"
#include "text/ascii.h"

namespace accbridge::platform {

namespace {

// Where a request goes, as the entries are compared with it.
struct Target {
  std::string scheme;
  std::string host;  // lower case, an IPv6 address without brackets
  long port = 0;     // the scheme's default when the URL names none
};

// One entry of the list; an empty scheme and a port of 0 stand for any.
struct Entry {
  std::string scheme;
  std::string host;
  long port = 0;
};

bool allDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A port as written; nothing when it is not one.
std::optional<long> portFrom(const std::string& text) {
  if (!allDigits(text) || text.size() > 5) return std::nullopt;
  const long port = std::stol(text);
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// '*' stands for any run of characters, none included. On a mismatch only
// the last '*' needs to take one more character: with no other special
// characters, an earlier one can gain nothing by it.
bool wildcardMatch(const std::string& pattern, const std::string& text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool isIPv4(const std::string& host) {
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t end = part < 3 ? host.find('.', start) : host.size();
    if (end == std::string::npos) return false;
    const std::string number = host.substr(start, end - start);
    if (!allDigits(number) || number.size() > 3 || std::stoi(number) > 255) return false;
    start = end + 1;
  }
  return true;
}

// What "<local>" stands for. Windows documents it as the servers whose name
// has no dot; an IPv6 address has none either but names no intranet server,
// and a loopback address can never be reached through a proxy.
bool isLocal(const std::string& host) {
  const bool name = host.find_first_of(".:") == std::string::npos;
  const bool loopback =
      host == "localhost" || host == "::1" || (host.rfind("127.", 0) == 0 && isIPv4(host));
  return name || loopback;
}

std::optional<Entry> entryFrom(std::string text) {
  Entry entry;
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd != std::string::npos) {
    entry.scheme = text.substr(0, schemeEnd);
    text = text.substr(schemeEnd + 3);
  }
  std::string port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return std::nullopt;
    entry.host = text.substr(1, close - 1);
    const std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    const std::size_t colon = text.find(':');
    entry.host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  } else {
    // A name, an IPv4 address, or an IPv6 address without brackets, which
    // leaves no room for a port.
    entry.host = text;
  }
  if (entry.host.empty()) return std::nullopt;
  if (!port.empty()) {
    const std::optional<long> number = portFrom(port);
    if (!number) return std::nullopt;
    entry.port = *number;
  }
  return entry;
}

bool matches(const std::string& text, const Target& target) {
  if (text == "<local>") return isLocal(target.host);
  const std::optional<Entry> entry = entryFrom(text);
  if (!entry) return false;
  if (!entry->scheme.empty() && entry->scheme != target.scheme) return false;
  if (entry->port != 0 && entry->port != target.port) return false;
  return wildcardMatch(entry->host, target.host);
}

std::optional<Target> targetOf(const std::string& url) {
  ParsedUrl parsed;
  if (parsed.parse(url, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  Target target;
  target.scheme = text::lowerAscii(parsed.part(CURLUPART_SCHEME));
  target.host = text::lowerAscii(parsed.part(CURLUPART_HOST));
  if (target.host.size() > 1 && target.host.front() == '[' && target.host.back() == ']') {
    target.host = target.host.substr(1, target.host.size() - 2);
  }
  const std::optional<long> port = portFrom(parsed.part(CURLUPART_PORT, CURLU_DEFAULT_PORT));
  if (target.host.empty() || !port) return std::nullopt;
  target.port = *port;
  return target;
}

}  // namespace

bool bypassesProxy(const std::string& list, const std::string& url) {
  const std::optional<Target> target = targetOf(url);
  if (!target) return false;
  const std::string entries = text::lowerAscii(list);
  constexpr const char* kSeparators = "; ,\t\r\n";
  std::size_t start = entries.find_first_not_of(kSeparators);
  while (start != std::string::npos) {
    std::size_t end = entries.find_first_of(kSeparators, start);
    if (end == std::string::npos) end = entries.size();
    if (matches(entries.substr(start, end - start), *target)) return true;
    start = entries.find_first_not_of(kSeparators, end);
  }
  return false;
}

}  // namespace accbridge::platform
