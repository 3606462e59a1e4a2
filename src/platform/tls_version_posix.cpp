/*
 * Returns OpenSSL's own name for the TLS version of the handle's connection, or an empty string
 * unless OpenSSL is the backend and a session exists.
 */
#include <openssl/ssl.h>

#include "platform/tls_version.h"

namespace accbridge::platform {

std::string currentTlsVersion(CURL* handle) {
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) {
    return {};
  }
  return SSL_get_version(static_cast<SSL*>(info->internals));
}

}  // namespace accbridge::platform
