#include "platform/tls/tls_failure.h"

#include <curl/curl.h>

#include "text/ascii.h"

namespace accbridge::platform {

namespace {

struct Sign {
  std::string_view text;
  TlsFailure failure;
};

// What each TLS library writes for a fault. Schannel's texts name the
// status, or give only its number where libcurl has no name for it
// (CRYPT_E_NO_REVOCATION_CHECK, say), so both are listed. Revocation comes
// first: a revoked certificate's chain may show other faults as well, and it
// is the one that must not be mistaken for a setting to change.
constexpr Sign kSigns[] = {
    // revoked
    {"CRYPT_E_REVOKED", TlsFailure::kRevoked},
    {"0x80092010", TlsFailure::kRevoked},
    {"CERT_E_REVOKED", TlsFailure::kRevoked},
    {"0x800B010C", TlsFailure::kRevoked},
    {"CERT_TRUST_IS_REVOKED", TlsFailure::kRevoked},
    {"certificate revoked", TlsFailure::kRevoked},  // OpenSSL
    // revocation servers out of reach
    {"CRYPT_E_NO_REVOCATION_CHECK", TlsFailure::kRevocationUnchecked},
    {"0x80092012", TlsFailure::kRevocationUnchecked},
    {"CRYPT_E_REVOCATION_OFFLINE", TlsFailure::kRevocationUnchecked},
    {"0x80092013", TlsFailure::kRevocationUnchecked},
    {"SEC_E_REVOCATION_OFFLINE_C", TlsFailure::kRevocationUnchecked},
    {"0x80090353", TlsFailure::kRevocationUnchecked},
    {"CERT_E_REVOCATION_FAILURE", TlsFailure::kRevocationUnchecked},
    {"0x800B010E", TlsFailure::kRevocationUnchecked},
    {"CERT_TRUST_REVOCATION_STATUS_UNKNOWN", TlsFailure::kRevocationUnchecked},
    {"CERT_TRUST_IS_OFFLINE_REVOCATION", TlsFailure::kRevocationUnchecked},
    {"unable to get certificate CRL", TlsFailure::kRevocationUnchecked},  // OpenSSL
    // expired or not yet valid
    {"CERT_E_EXPIRED", TlsFailure::kExpired},
    {"0x800B0101", TlsFailure::kExpired},
    {"SEC_E_CERT_EXPIRED", TlsFailure::kExpired},
    {"0x80090328", TlsFailure::kExpired},
    {"CERT_TRUST_IS_NOT_TIME_VALID", TlsFailure::kExpired},
    {"certificate has expired", TlsFailure::kExpired},       // OpenSSL
    {"certificate is not yet valid", TlsFailure::kExpired},  // OpenSSL
    // another host name
    {"CERT_E_CN_NO_MATCH", TlsFailure::kWrongHost},
    {"0x800B010F", TlsFailure::kWrongHost},
    {"SEC_E_WRONG_PRINCIPAL", TlsFailure::kWrongHost},
    {"0x80090322", TlsFailure::kWrongHost},
    {"failed to match connection hostname", TlsFailure::kWrongHost},  // libcurl's own check
    {"target host name", TlsFailure::kWrongHost},                     // OpenSSL
    // an issuer that is not trusted
    {"CERT_E_UNTRUSTEDROOT", TlsFailure::kUntrusted},
    {"0x800B0109", TlsFailure::kUntrusted},
    {"SEC_E_UNTRUSTED_ROOT", TlsFailure::kUntrusted},
    {"0x80090325", TlsFailure::kUntrusted},
    {"CERT_E_CHAINING", TlsFailure::kUntrusted},
    {"0x800B010A", TlsFailure::kUntrusted},
    {"CERT_E_UNTRUSTEDCA", TlsFailure::kUntrusted},
    {"0x800B0112", TlsFailure::kUntrusted},
    {"SEC_E_ISSUING_CA_UNTRUSTED", TlsFailure::kUntrusted},
    {"0x80090352", TlsFailure::kUntrusted},
    {"CERT_TRUST_IS_UNTRUSTED_ROOT", TlsFailure::kUntrusted},
    {"CERT_TRUST_IS_PARTIAL_CHAIN", TlsFailure::kUntrusted},
    {"unable to get local issuer certificate", TlsFailure::kUntrusted},  // OpenSSL
    {"unable to get issuer certificate", TlsFailure::kUntrusted},        // OpenSSL
    {"self-signed certificate", TlsFailure::kUntrusted},                 // OpenSSL 3
    {"self signed certificate", TlsFailure::kUntrusted},                 // OpenSSL 1.1
    {"unable to verify the first certificate", TlsFailure::kUntrusted},  // OpenSSL
};

// What the code alone says, when the text names nothing known.
TlsFailure byCode(int curlCode) {
  switch (curlCode) {
    case CURLE_SSL_CACERT_BADFILE:
      return TlsFailure::kCaBundleUnreadable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return TlsFailure::kUnverified;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
      return TlsFailure::kHandshake;
    default:
      return TlsFailure::kNone;
  }
}

}  // namespace

TlsFailure classifyTlsFailure(int curlCode, std::string_view libraryText) {
  const TlsFailure fallback = byCode(curlCode);
  if (fallback == TlsFailure::kNone) return TlsFailure::kNone;
  // A CA file that cannot be read says so whatever else its text holds.
  if (fallback == TlsFailure::kCaBundleUnreadable) return fallback;
  for (const Sign& sign : kSigns) {
    if (text::containsIgnoringCase(libraryText, sign.text)) return sign.failure;
  }
  return fallback;
}

std::string explainTlsFailure(TlsFailure failure, const TrustSetting& trust) {
  const std::string store(trust.systemStore);
  const std::string certificate = trust.httpsProxy
                                      ? "the certificate of the server or of the https:// proxy"
                                      : "the server's certificate";
  const std::string owner =
      trust.httpsProxy ? "the operator of the server or of the proxy" : "the service's operator";
  switch (failure) {
    case TlsFailure::kNone:
      return {};
    case TlsFailure::kUntrusted:
      // Behind a proxy that inspects TLS every server's certificate is the
      // proxy's own, issued by the office's CA: the commonest cause by far.
      if (trust.caBundle) {
        return certificate +
               " is not issued by any authority in the file that ACCBRIDGE_CA_BUNDLE names, "
               "which this program trusts in place of " +
               store + "; if an office proxy inspects TLS, add its CA certificate to that file";
      }
      return certificate +
             " is not issued by an authority this computer trusts; if an office proxy inspects "
             "TLS, import its CA certificate into " +
             store + ", or set ACCBRIDGE_CA_BUNDLE to a PEM file of it";
    case TlsFailure::kRevoked:
      return certificate + " has been revoked by its issuer and must not be trusted; only " +
             owner + " can replace it";
    case TlsFailure::kRevocationUnchecked:
      return "whether " + certificate +
             " has been revoked could not be checked, as the servers that publish revocation "
             "lists cannot be reached; let this computer reach them through the firewall or "
             "proxy";
    case TlsFailure::kExpired:
      return certificate +
             " has expired or is not valid yet; check this computer's date and time, otherwise " +
             owner + " must renew the certificate";
    case TlsFailure::kWrongHost:
      return certificate +
             " is made out for another host name; check the address of the service and of any "
             "proxy";
    case TlsFailure::kCaBundleUnreadable:
      if (trust.caBundle) {
        return "the file ACCBRIDGE_CA_BUNDLE names cannot be read as PEM certificates; check "
               "its path and its content";
      }
      return "the trusted certificates of " + store + " could not be loaded";
    case TlsFailure::kUnverified:
      return certificate + " could not be verified";
    case TlsFailure::kHandshake:
      return "a secure connection could not be set up: the server, or a proxy or firewall on "
             "the way, broke off the TLS handshake";
  }
  return {};
}

}  // namespace accbridge::platform
