#pragma once

#include <curl/curl.h>

#include <string>

namespace accbridge::platform {

// The TLS version of the connection `handle` uses now, e.g. "TLSv1.3"; empty
// over plain HTTP or when the TLS library does not tell. Call it while the
// transfer runs: the TLS session may be gone afterwards.
std::string currentTlsVersion(CURL* handle);

}  // namespace accbridge::platform
