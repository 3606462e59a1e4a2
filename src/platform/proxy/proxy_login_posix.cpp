#include "platform/proxy/proxy_login.h"

namespace accbridge::platform {

// There is no logged-in user's ticket to offer: a proxy that asks for a login
// needs credentials in its address.
void applySystemProxyLogin(CURL* /*handle*/) {}

}  // namespace accbridge::platform
