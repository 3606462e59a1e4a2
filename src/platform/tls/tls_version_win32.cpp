/*
 * Reads the TLS version of a running transfer from the Schannel context that libcurl exposes.
 */
#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>

#include "platform/tls/tls_version.h"

namespace accbridge::platform {

std::string currentTlsVersion(CURL* handle) {
  curl_tlssessioninfo* info = nullptr;
  // The backend is checked before the cast below, since `internals` points to a CtxtHandle only
  // under Schannel.
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_SCHANNEL || info->internals == nullptr) {
    return {};
  }
  SecPkgContext_ConnectionInfo connection{};
  if (QueryContextAttributesW(static_cast<CtxtHandle*>(info->internals),
                              SECPKG_ATTR_CONNECTION_INFO, &connection) != SEC_E_OK) {
    return {};
  }
  const DWORD protocol = connection.dwProtocol;
  // dwProtocol holds bit flags; the client's are tested, newest first, and a protocol outside
  // these four gives an empty string.
  if (protocol & SP_PROT_TLS1_3_CLIENT) return "TLSv1.3";
  if (protocol & SP_PROT_TLS1_2_CLIENT) return "TLSv1.2";
  if (protocol & SP_PROT_TLS1_1_CLIENT) return "TLSv1.1";
  if (protocol & SP_PROT_TLS1_0_CLIENT) return "TLSv1";
  return {};
}

}  // namespace accbridge::platform
