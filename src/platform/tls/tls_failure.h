#pragma once

// A failed TLS set-up told in plain words. libcurl's own text names a
// Windows status (SEC_E_..., CRYPT_E_..., CERT_TRUST_...) or only its number
// on Schannel, and OpenSSL's words on Linux; neither tells a user at an
// office desk what to do about it.

#include <string>
#include <string_view>

namespace accbridge::platform {

enum class TlsFailure {
  kNone,                 // not a TLS failure, or one with nothing more to say
  kUntrusted,            // issued by an authority that is not trusted
  kRevoked,              // revoked by its issuer
  kRevocationUnchecked,  // the revocation servers could not be reached
  kExpired,              // outside its validity period
  kWrongHost,            // made out for another host name
  kCaBundleUnreadable,   // the trusted certificates could not be loaded
  kUnverified,           // another fault of the certificate
  kHandshake,            // the handshake broke off before any verdict
};

// The failure that libcurl's result code and error text describe. Only the
// codes of TLS failures are read; the text decides between them, as one code
// (35 or 60) covers most.
TlsFailure classifyTlsFailure(int curlCode, std::string_view libraryText);

// Where this run takes its trusted certificates from, and whose certificates
// it checks, for the advice.
struct TrustSetting {
  bool caBundle = false;         // ACCBRIDGE_CA_BUNDLE is set and used
  std::string_view systemStore;  // the system's store as its users know it
  // Through an https:// proxy the proxy's certificate is checked as well,
  // and libcurl's text does not tell which of the two failed.
  bool httpsProxy = false;
};

// What happened and what to do, in one line without a final full stop;
// empty for kNone.
std::string explainTlsFailure(TlsFailure failure, const TrustSetting& trust);

}  // namespace accbridge::platform
