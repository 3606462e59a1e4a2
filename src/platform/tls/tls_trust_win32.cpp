#include <curl/curl.h>

#include "platform/tls/tls_trust.h"

namespace accbridge::platform {

// Schannel checks every certificate's revocation and, by default, fails when
// the revocation servers cannot be reached: common behind firewalls and
// proxies that inspect TLS, where the office's own CA often publishes no
// reachable list. Best effort still refuses a certificate that is known to be
// revoked; only "cannot check" passes.
long certificateCheckOptions() { return CURLSSLOPT_REVOKE_BEST_EFFORT; }

std::string_view systemTrustStore() { return "the Windows certificate store"; }

}  // namespace accbridge::platform
