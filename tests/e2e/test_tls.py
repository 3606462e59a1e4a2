"""TLS failures told in plain words, and the CA bundle named by a path with
letters outside ASCII."""

import os
import shutil
import unittest

from harness import E2ETestCase, HttpsServer, Reply, certificates, running_under_emulator

ERACUN = "-api_eracun"


class TlsTestCase(E2ETestCase):
    def ping(self, **env):
        return self.run_bridge(ERACUN, "-method", "Ping", "-o", "out.txt", env=self.env(**env))


class TlsDiagnosticTest(TlsTestCase):
    """What a user reads on stderr when a server's certificate fails: what
    happened and what to do, then the library's own text with its code. The
    leading "GET <url> failed: " stays as every other failed exchange has it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        certs = certificates()
        cls.impostors = {
            "untrusted CA": HttpsServer(certs.untrusted_cert, certs.untrusted_key),
            "wrong host": HttpsServer(certs.wrong_host_cert, certs.wrong_host_key),
            "expired": HttpsServer(certs.expired_cert, certs.expired_key),
        }

    @classmethod
    def tearDownClass(cls):
        for server in cls.impostors.values():
            server.close()
        super().tearDownClass()

    def test_each_certificate_fault_is_named_with_what_to_do(self):
        # Both builds verify against the test CA's bundle, so both report
        # a failed verification (60); the words come from the text after it.
        words = {
            "untrusted CA": ("the server's certificate is not issued by any authority in the file "
                             "that ACCBRIDGE_CA_BUNDLE names, which this program trusts in place "
                             "of ", "; if an office proxy inspects TLS, add its CA certificate "
                             "to that file (curl error 60: "),
            "wrong host": ("the server's certificate is made out for another host name; check "
                           "the address of the service and of any proxy (curl error 60: ", ""),
            "expired": ("the server's certificate has expired or is not valid yet; check this "
                        "computer's date and time, otherwise the service's operator must renew "
                        "the certificate (curl error 60: ", ""),
        }
        for name, impostor in self.impostors.items():
            impostor.route("/apis/v2/ping", Reply(200, b"forged"))
            with self.subTest(certificate=name):
                result = self.ping(ACCBRIDGE_ERACUN_ORIGIN=impostor.origin)
                self.assertGeneralFailure(result, ERACUN)
                stderr = result.stderr.decode("utf-8", errors="replace")
                what, advice = words[name]
                self.assertIn(f"GET {impostor.origin}/apis/v2/ping failed: {what}", stderr)
                self.assertIn(advice, stderr)
                # One line, the library's text closing it.
                self.assertRegex(stderr, r"^accbridge: [^\r\n]+\)\r?\n$")
                self.assertEqual(impostor.received, [])
                self.assertFalse(os.path.exists(self.path("out.txt")))

    def test_a_ca_bundle_that_cannot_be_used_is_named(self):
        self.server.route("/apis/v2/ping", Reply(200, b"pong"))
        result = self.ping(ACCBRIDGE_CA_BUNDLE=self.path("missing.pem"))
        self.assertGeneralFailure(result, ERACUN)
        self.assertIn("failed: the file ACCBRIDGE_CA_BUNDLE names cannot be read as PEM "
                      "certificates; check its path and its content (curl error 77: ",
                      result.stderr.decode("utf-8", errors="replace"))
        # A file without a certificate: OpenSSL refuses to load it, libcurl's
        # Schannel code loads nothing from it and then trusts no one; either
        # way the user is sent to the setting.
        result = self.ping(ACCBRIDGE_CA_BUNDLE=self.write("empty.pem", "not a certificate\n"))
        self.assertGeneralFailure(result, ERACUN)
        self.assertRegex(result.stderr.decode("utf-8", errors="replace"),
                         r"failed: the (file|server's certificate is not issued by any authority "
                         r"in the file that) ACCBRIDGE_CA_BUNDLE names")
        self.assertEqual(self.server.received, [])


class CaBundlePathTest(TlsTestCase):
    def test_a_bundle_in_a_folder_with_croatian_letters_is_used(self):
        # On Windows the variable must be read as UTF-16: its ANSI form has
        # no č on a Western European system, and a mangled path would leave
        # the server unverifiable.
        folder = self.path("certifikati-čćšžđ")
        os.makedirs(folder)
        bundle = shutil.copy(certificates().ca, os.path.join(folder, "ca-č.pem"))
        self.server.route("/apis/v2/ping", Reply(200, b"pong"))
        # Wine turns the Unix environment's bytes into UTF-16 by the Unix
        # locale: only a UTF-8 one gives the program the path it was given.
        locale = {"LC_ALL": "C.UTF-8"} if running_under_emulator() else {}
        result = self.ping(ACCBRIDGE_CA_BUNDLE=bundle, **locale)
        self.assertOutcome(result, f"Running {ERACUN} ")
        self.assertEqual(self.read("out.txt"), b"pong")


if __name__ == "__main__":
    unittest.main()
