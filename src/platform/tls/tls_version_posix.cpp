#include "platform/curl/curl_loader.h"
#include "platform/tls/tls_version.h"

// OpenSSL's SSL, known here only by name: libssl is not linked, as that would
// load it at every start; its function is found in the loaded libcurl's.
struct ssl_st;

namespace accbridge::platform {

std::string currentTlsVersion(CURL* handle) {
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) {
    return {};
  }
  using GetVersion = const char* (*)(const ssl_st*);
  static const auto getVersion = reinterpret_cast<GetVersion>(curlLibrarySymbol("SSL_get_version"));
  if (getVersion == nullptr) return {};
  const char* version = getVersion(static_cast<const ssl_st*>(info->internals));
  return version != nullptr ? version : "";
}

}  // namespace accbridge::platform
