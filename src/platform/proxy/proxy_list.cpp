/*
 * Picks a proxy out of a fixed list and settles whether one URL uses it. decideFixedProxy has
 * proxyForScheme scan the list for the URL's scheme, and consults the bypass list only once a
 * proxy is found.
 */
#include "platform/proxy/proxy_list.h"

#include "platform/proxy/proxy_bypass.h"
#include "text/ascii.h"

namespace accbridge::platform {

namespace {

constexpr const char* kSeparators = "; \t\r\n";

}  // namespace

std::string proxyForScheme(const std::string& list, const std::string& scheme) {
  std::string forAll;
  std::size_t start = list.find_first_not_of(kSeparators);
  while (start != std::string::npos) {
    std::size_t end = list.find_first_of(kSeparators, start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      // Held back until the scan ends, since a later entry for the scheme still wins:
      // "a:1;http=b:2" gives b:2 for http but a:1 for https.
      if (forAll.empty()) forAll = entry;
    } else if (text::equalsIgnoringCase(entry.substr(0, equals), scheme) &&
               equals + 1 < entry.size()) {
      return entry.substr(equals + 1);
    }
    start = list.find_first_not_of(kSeparators, end);
  }
  return forAll;
}

FixedProxyDecision decideFixedProxy(const std::string& list, const std::string& bypass,
                                    const std::string& url) {
  const std::string scheme = text::urlScheme(url);
  FixedProxyDecision decision;
  decision.proxy = proxyForScheme(list, scheme);
  if (decision.proxy.empty() && scheme == "http") {
    decision.proxy = proxyForScheme(list, "https");
  }
  // The kind is still unusable here, its default, so the caller can tell this from a bypassed URL,
  // whose proxy is empty too.
  if (decision.proxy.empty()) return decision;
  decision.kind = bypassesProxy(bypass, url) ? FixedProxyDecision::Kind::bypassed
                                             : FixedProxyDecision::Kind::proxy;
  if (decision.kind == FixedProxyDecision::Kind::bypassed) decision.proxy.clear();
  return decision;
}

}  // namespace accbridge::platform
