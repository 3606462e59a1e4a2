/*
 * Turns the proxy setting in force for a URL into a checked route for libcurl. proxyFor picks the
 * source, routeFrom parses the setting and splits off its credentials, and normalisedNoProxy
 * tidies the list of direct hosts. A setting that is found but unusable throws, so neither the
 * next source nor a direct connection quietly takes its place.
 */
#include "platform/proxy/proxy.h"

#include <array>

#include "platform/curl/curl_url.h"
#include "text/ascii.h"

namespace accbridge::platform {

namespace {

bool isProxyScheme(const std::string& scheme) {
  constexpr std::array<const char*, 6> kSchemes = {"http",    "https",  "socks4",
                                                   "socks4a", "socks5", "socks5h"};
  for (const char* known : kSchemes) {
    if (scheme == known) return true;
  }
  return false;
}

// An entry without both brackets comes back unchanged. In [fd00::]/8 the rest is /8, giving
// fd00::/8; a rest of :8080 is dropped.
std::string withoutBrackets(const std::string& entry) {
  if (entry.empty() || entry.front() != '[') return entry;
  const std::size_t close = entry.find(']');
  if (close == std::string::npos) return entry;
  std::string address = entry.substr(1, close - 1);
  const std::string rest = entry.substr(close + 1);
  if (!rest.empty() && rest.front() == '/') address += rest;  // a CIDR prefix length stays
  return address;
}

}  // namespace

ProxyRoute routeFrom(const ProxySetting& setting) {
  const auto refuse = [&setting](const std::string& reason) {
    return ProxySettingError("the proxy setting " + setting.source +
                             " is not a usable proxy address: " + reason);
  };
  ParsedUrl url;
  // A setting without a scheme means an HTTP proxy, as libcurl reads it.
  const bool hasScheme = setting.proxy.find("://") != std::string::npos;
  // The flag gets socks schemes past the parser, leaving the choice to isProxyScheme.
  const CURLUcode code =
      url.parse(hasScheme ? setting.proxy : "http://" + setting.proxy, CURLU_NON_SUPPORT_SCHEME);
  // This text depends on the code alone, so it cannot quote a password.
  if (code != CURLUE_OK) throw refuse(curl_url_strerror(code));
  ProxyRoute route;
  const std::string scheme = url.part(CURLUPART_SCHEME);
  if (!isProxyScheme(scheme)) throw refuse("the scheme " + scheme + " is not a proxy protocol");
  const std::string host = url.part(CURLUPART_HOST);
  if (host.empty()) throw refuse("it names no host");
  const std::string port = url.part(CURLUPART_PORT);
  route.address = scheme + "://" + host + (port.empty() ? "" : ":" + port);
  route.username = url.part(CURLUPART_USER, CURLU_URLDECODE);
  route.password = url.part(CURLUPART_PASSWORD, CURLU_URLDECODE);
  route.noProxy = normalisedNoProxy(setting.noProxy);
  route.source = setting.source;
  return route;
}

std::string normalisedNoProxy(const std::string& list) {
  std::string result;
  std::size_t start = 0;
  // An empty last entry is still visited, then skipped like other blanks: "a, ,[::1]:80," gives
  // "a,::1". After the last entry start passes the size, which ends the loop.
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry =
        withoutBrackets(std::string(text::trimAscii(list.substr(start, end - start))));
    if (!entry.empty()) result += (result.empty() ? "" : ",") + entry;
    start = end + 1;
  }
  return result;
}

std::optional<ProxyRoute> ProxyResolver::proxyFor(const std::string& url) {
  if (auto setting = environmentProxyFor(url)) return routeFrom(*setting);
  if (auto setting = system_.settingFor(url)) return routeFrom(*setting);
  return std::nullopt;
}

}  // namespace accbridge::platform
