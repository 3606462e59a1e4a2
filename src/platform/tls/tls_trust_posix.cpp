#include "platform/tls/tls_trust.h"

namespace accbridge::platform {

// OpenSSL checks revocation only when asked to, with lists handed to it, so
// there is nothing to relax.
long certificateCheckOptions() { return 0; }

std::string_view systemTrustStore() { return "the system's trusted CA certificates"; }

}  // namespace accbridge::platform
