#pragma once

// Windows' proxy bypass lists ("10.*;*.firma.local;<local>"), read the way
// Windows reads them rather than handed to libcurl, whose no-proxy list knows
// no wildcards. Kept apart from the Windows code so that every build's unit
// tests check it.

#include <string>

namespace accbridge::platform {

// Whether `url` goes direct by `list`. Entries are separated by ';', ',' or
// white space and compared without regard to case:
// - a host pattern, where '*' stands for any run of characters ("10.*",
//   "*.firma.local", "192.168.*.1"); a name without '*' is that host alone,
//   not the domain under it; "*" is every host;
// - optionally after a scheme ("http://*.x": http URLs only) and before a
//   port ("*.x:8080", "[::1]:8443": that port only, a URL without one having
//   its scheme's default);
// - IPv6 addresses in brackets or bare ("[fe80::1]", "::1"; bare ones take no
//   port), compared as written;
// - "<local>": a host name without a dot, and the loopback addresses
//   (localhost, 127.x.x.x, ::1); an IPv6 address is no name, so it is local
//   only as ::1.
// An entry that cannot be read (a port that is not a number, an unclosed
// bracket) matches nothing, as does a URL that cannot be parsed.
bool bypassesProxy(const std::string& list, const std::string& url);

}  // namespace accbridge::platform
