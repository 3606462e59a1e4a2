#include "platform/proxy/proxy_login.h"

namespace accbridge::platform {

// Office proxies ask for NTLM or Negotiate. libcurl built with SSPI answers
// them as the logged-in user when it is given an empty user name and
// password, so no password has to stand in any setting. libcurl sends
// nothing of it until the proxy asks.
void applySystemProxyLogin(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_PROXYAUTH, CURLAUTH_NEGOTIATE | CURLAUTH_NTLM);
  curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, ":");
}

}  // namespace accbridge::platform
