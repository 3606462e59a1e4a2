#pragma once

// Windows' fixed proxy lists, as the per-user and machine-wide settings hold
// them, read the way WinHTTP reads them. Kept apart from the Windows code so
// that every build's unit tests check it.

#include <string>

namespace accbridge::platform {

// The proxy a list names for URLs of `scheme`, or "" when it names none.
// Entries are "[<scheme>=][<scheme>://]<server>[:<port>]", separated by
// semicolons or white space; the first entry for the scheme counts, else the
// first entry without one, which serves every scheme. Entries for other
// schemes (socks=, ftp=) are not used.
std::string proxyForScheme(const std::string& list, const std::string& scheme);

// What a fixed list with its bypass list decides for one URL.
struct FixedProxyDecision {
  enum class Kind {
    proxy,     // go through `proxy`
    bypassed,  // the bypass list exempts the URL: go direct
    unusable,  // the list names no proxy for the URL's scheme: go direct, and say so
  };
  Kind kind = Kind::unusable;
  std::string proxy;
};

// Plain-http statement links leave the network the way the https calls do:
// without an http entry, the https one serves them.
FixedProxyDecision decideFixedProxy(const std::string& list, const std::string& bypass,
                                    const std::string& url);

}  // namespace accbridge::platform
