#pragma once

// How this build's TLS library decides whom to trust, beyond verification
// itself (always on, for the servers and for an https:// proxy alike).

#include <string_view>

namespace accbridge::platform {

// CURLSSLOPT_* bits for CURLOPT_SSL_OPTIONS and CURLOPT_PROXY_SSL_OPTIONS;
// 0 leaves libcurl's defaults.
long certificateCheckOptions();

// The system's store of trusted certificates, named as its users know it.
std::string_view systemTrustStore();

}  // namespace accbridge::platform
