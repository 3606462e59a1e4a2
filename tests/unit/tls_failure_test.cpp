#include "platform/tls/tls_failure.h"

#include <gtest/gtest.h>

namespace accbridge::platform {
namespace {

// libcurl's texts as its Schannel and OpenSSL back-ends write them.
TEST(ClassifyTlsFailure, ReadsTheCodeAndTheLibrarysText) {
  const struct {
    int code;
    const char* text;
    TlsFailure expected;
  } cases[] = {
      // Schannel with the Windows store: InitializeSecurityContext's status.
      {35,
       "schannel: next InitializeSecurityContext failed: Unknown error (0x80092012) - The "
       "revocation function was unable to check revocation for the certificate.",
       TlsFailure::kRevocationUnchecked},
      {35,
       "schannel: next InitializeSecurityContext failed: Unknown error (0x80092013) - The "
       "revocation function was unable to check revocation because the revocation server was "
       "offline.",
       TlsFailure::kRevocationUnchecked},
      {35, "schannel: next InitializeSecurityContext failed: CRYPT_E_NO_REVOCATION_CHECK",
       TlsFailure::kRevocationUnchecked},
      {35,
       "schannel: next InitializeSecurityContext failed: CRYPT_E_REVOKED (0x80092010) - The "
       "certificate is revoked.",
       TlsFailure::kRevoked},
      {60,
       "schannel: SEC_E_UNTRUSTED_ROOT (0x80090325) - The certificate chain was issued by an "
       "authority that is not trusted.",
       TlsFailure::kUntrusted},
      {35, "schannel: next InitializeSecurityContext failed: Unknown error (0x800B0109)",
       TlsFailure::kUntrusted},
      {35, "schannel: next InitializeSecurityContext failed: Unknown error (0x800b0101)",
       TlsFailure::kExpired},
      {35,
       "schannel: next InitializeSecurityContext failed: SEC_E_CERT_EXPIRED (0x80090328) - The "
       "received certificate has expired.",
       TlsFailure::kExpired},
      {60,
       "schannel: SNI or certificate check failed: SEC_E_WRONG_PRINCIPAL (0x80090322) - The "
       "target principal name is incorrect.",
       TlsFailure::kWrongHost},
      {35, "schannel: next InitializeSecurityContext failed: Unknown error (0x800B010F)",
       TlsFailure::kWrongHost},
      // Schannel with a CA bundle: libcurl builds and checks the chain itself.
      {60, "schannel: CertGetCertificateChain trust error CERT_TRUST_IS_UNTRUSTED_ROOT",
       TlsFailure::kUntrusted},
      {60, "schannel: CertGetCertificateChain trust error CERT_TRUST_IS_PARTIAL_CHAIN",
       TlsFailure::kUntrusted},
      {60, "schannel: CertGetCertificateChain trust error CERT_TRUST_IS_NOT_TIME_VALID",
       TlsFailure::kExpired},
      {60, "schannel: CertGetCertificateChain trust error CERT_TRUST_IS_REVOKED",
       TlsFailure::kRevoked},
      {60, "schannel: CertGetCertificateChain trust error CERT_TRUST_REVOCATION_STATUS_UNKNOWN",
       TlsFailure::kRevocationUnchecked},
      {60,
       "schannel: CertGetNameString() failed to match connection hostname (localhost) against "
       "server certificate names",
       TlsFailure::kWrongHost},
      {60, "schannel: CertGetCertificateChain error mask: 0x00000400", TlsFailure::kUnverified},
      {77, "schannel: failed to open CA file 'C:\\certs\\ca.pem': File not found",
       TlsFailure::kCaBundleUnreadable},
      // OpenSSL.
      {60, "SSL certificate problem: unable to get local issuer certificate",
       TlsFailure::kUntrusted},
      {60, "SSL certificate problem: self-signed certificate in certificate chain",
       TlsFailure::kUntrusted},
      {60, "SSL certificate problem: certificate has expired", TlsFailure::kExpired},
      {60, "SSL certificate problem: certificate is not yet valid", TlsFailure::kExpired},
      {60, "SSL certificate problem: certificate revoked", TlsFailure::kRevoked},
      {60, "SSL certificate problem: unable to get certificate CRL",
       TlsFailure::kRevocationUnchecked},
      {60, "SSL: no alternative certificate subject name matches target host name 'localhost'",
       TlsFailure::kWrongHost},
      {77, "error setting certificate file: /nowhere/ca.pem", TlsFailure::kCaBundleUnreadable},
      {35, "OpenSSL/3.0.11: error:0A00010B:SSL routines::wrong version number",
       TlsFailure::kHandshake},
      {35, "schannel: failed to receive handshake, SSL/TLS connection failed",
       TlsFailure::kHandshake},
      {83, "SSL: issuer check failed", TlsFailure::kUnverified},
      // Not TLS failures, whatever their text holds: a Windows status in a
      // text of another failure says nothing about the certificate.
      {7, "Failed to connect to localhost port 1: Connection refused", TlsFailure::kNone},
      {28, "Operation timed out after 30000 milliseconds", TlsFailure::kNone},
      {56, "schannel: CertGetCertificateChain trust error CERT_TRUST_IS_REVOKED",
       TlsFailure::kNone},
      {0, "", TlsFailure::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classifyTlsFailure(c.code, c.text), c.expected) << c.code << " " << c.text;
  }
}

TEST(ExplainTlsFailure, TellsWhereTrustComesFromAndWhatToDo) {
  const TrustSetting store{false, "the Windows certificate store"};
  const TrustSetting bundle{true, "the Windows certificate store"};

  const std::string untrusted = explainTlsFailure(TlsFailure::kUntrusted, store);
  EXPECT_NE(untrusted.find("import its CA certificate into the Windows certificate store"),
            std::string::npos)
      << untrusted;
  EXPECT_NE(untrusted.find("set ACCBRIDGE_CA_BUNDLE"), std::string::npos) << untrusted;
  // With a bundle, the store plays no part: importing there would not help.
  const std::string inBundle = explainTlsFailure(TlsFailure::kUntrusted, bundle);
  EXPECT_NE(inBundle.find("add its CA certificate to that file"), std::string::npos) << inBundle;
  EXPECT_EQ(inBundle.find("import"), std::string::npos) << inBundle;

  EXPECT_NE(explainTlsFailure(TlsFailure::kCaBundleUnreadable, bundle).find("ACCBRIDGE_CA_BUNDLE"),
            std::string::npos);
  EXPECT_EQ(explainTlsFailure(TlsFailure::kCaBundleUnreadable, store).find("ACCBRIDGE_CA_BUNDLE"),
            std::string::npos);

  const struct {
    TlsFailure failure;
    const char* words;
  } plain[] = {
      {TlsFailure::kRevoked, "has been revoked"},
      {TlsFailure::kRevocationUnchecked, "servers that publish revocation lists cannot be reached"},
      {TlsFailure::kExpired, "has expired or is not valid yet"},
      {TlsFailure::kWrongHost, "another host name"},
      {TlsFailure::kUnverified, "could not be verified"},
      {TlsFailure::kHandshake, "TLS handshake"},
  };
  for (const auto& p : plain) {
    for (const TrustSetting& trust : {store, bundle}) {
      const std::string text = explainTlsFailure(p.failure, trust);
      EXPECT_NE(text.find(p.words), std::string::npos) << text;
      // One line: the diagnostic is also the trace's failure line.
      EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(explainTlsFailure(TlsFailure::kNone, store), "");
}

TEST(ExplainTlsFailure, ThroughAnHttpsProxyEitherCertificateMayBeTheOne) {
  // libcurl's text reads alike for the proxy's certificate and the server's.
  const TrustSetting direct{true, "the Windows certificate store", false};
  const TrustSetting proxied{true, "the Windows certificate store", true};
  for (const TlsFailure failure :
       {TlsFailure::kUntrusted, TlsFailure::kRevoked, TlsFailure::kRevocationUnchecked,
        TlsFailure::kExpired, TlsFailure::kWrongHost, TlsFailure::kUnverified}) {
    const std::string alone = explainTlsFailure(failure, direct);
    const std::string either = explainTlsFailure(failure, proxied);
    EXPECT_NE(alone.find("the server's certificate"), std::string::npos) << alone;
    EXPECT_EQ(alone.find("proxy's certificate"), std::string::npos) << alone;
    EXPECT_NE(either.find("the certificate of the server or of the https:// proxy"),
              std::string::npos)
        << either;
    EXPECT_EQ(either.find("the server's certificate"), std::string::npos) << either;
  }
}

}  // namespace
}  // namespace accbridge::platform
