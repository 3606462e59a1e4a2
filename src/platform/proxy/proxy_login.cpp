/*
 * Chooses which login a curl handle offers its proxy.
 */
#include "platform/proxy/proxy_login.h"

namespace accbridge::platform {

void applyProxyLogin(CURL* handle, const ProxyRoute& proxy) {
  // A user name or a password alone is enough to take the explicit login.
  if (proxy.username.empty() && proxy.password.empty()) {
    applySystemProxyLogin(handle);
    return;
  }
  curl_easy_setopt(handle, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, proxy.username.c_str());
  curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
}

}  // namespace accbridge::platform
