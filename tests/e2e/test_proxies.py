"""Calls through real proxies (Debian's squid on ports of its own): an https
proxy verified with ACCBRIDGE_CA_BUNDLE, Basic and NTLM logins with the
credentials in the proxy address, and no_proxy entries."""

import os
import unittest

from harness import (E2ETestCase, HttpsServer, Reply, certificates, running_under_emulator,
                     unused_port)
from real_servers import Squid

ERACUN = "-api_eracun"
LOGIN = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
USER = "ured"
# Characters that must be percent-encoded in the address, and letters
# outside ASCII.
PASSWORD = "Pw-7f3Qz@/#:č TAJNA"
ENCODED_PASSWORD = "Pw-7f3Qz%40%2F%23%3A%C4%8D%20TAJNA"


class ProxyTestCase(E2ETestCase):
    def receive(self, **env):
        self.server.route("/apis/v2/receive", Reply(200, b"<Invoice>R-1</Invoice>\n"))
        return self.run_bridge(ERACUN, "-method", "Receive", "-o", "out.txt", *LOGIN,
                               "-ElectronicId", "1", env=self.env(**env))

    def assertReceived(self, result):
        self.assertOutcome(result, f"Running {ERACUN} ")
        self.assertEqual(self.read("out.txt"), b"<Invoice>R-1</Invoice>\r\n")

    def assertRefused(self, result):
        self.assertGeneralFailure(result, ERACUN)
        self.assertFalse(os.path.exists(self.path("out.txt")))
        stderr = result.stderr.decode(errors="replace")
        self.assertNotIn("7f3Qz", stderr)
        self.assertNotIn("TAJNA", stderr)


class HttpsProxyTest(ProxyTestCase):
    def test_an_https_proxy_is_verified_with_the_ca_bundle(self):
        certs = certificates()
        trusted = Squid(https=True)
        self.addCleanup(trusted.close)
        untrusted = Squid(https=True, cert=certs.untrusted_cert, key=certs.untrusted_key)
        self.addCleanup(untrusted.close)
        self.assertReceived(self.receive(https_proxy=trusted.address))
        self.assertEqual(trusted.requests(expected=1),
                         [("CONNECT", f"localhost:{self.server.port}", 200, "-")])
        os.remove(self.path("out.txt"))
        self.assertRefused(self.receive(https_proxy=untrusted.address))
        self.assertEqual(untrusted.requests(), [])
        self.assertEqual(len(self.server.received), 1)


class ProxyLoginTest(ProxyTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.basic = Squid(login="basic", users={USER: PASSWORD})
        cls.ntlm = Squid(login="ntlm")

    @classmethod
    def tearDownClass(cls):
        cls.basic.close()
        cls.ntlm.close()
        super().tearDownClass()

    def address(self, squid, password=ENCODED_PASSWORD):
        return squid.address.replace("://", f"://{USER}:{password}@")

    def assertLoginMade(self, squid):
        for variable in ("https_proxy", "all_proxy"):
            with self.subTest(variable=variable):
                before = len(squid.requests())
                self.assertReceived(self.receive(**{variable: self.address(squid)}))
                tunnels = [entry for entry in squid.requests(
                    before, until=lambda entries: any(e[2] == 200 for e in entries))
                    if entry[2] == 200]
                self.assertEqual(len(tunnels), 1, tunnels)
                method, url, status, user = tunnels[0]
                self.assertEqual(method, "CONNECT")
                self.assertIn(USER, user)

    def test_basic_login_with_the_addresss_credentials(self):
        self.assertLoginMade(self.basic)

    def test_ntlm_login_with_the_addresss_credentials(self):
        if running_under_emulator():
            self.skipTest("wine's NTLM security package cannot answer squid's NTLM "
                          "challenge (it needs samba's ntlm_auth, and fails even with it)")
        self.assertLoginMade(self.ntlm)

    def test_a_proxy_refusing_the_login_ends_the_run(self):
        for squid, address in ((self.basic, self.address(self.basic, "wrong")),
                               (self.basic, self.basic.address),
                               (self.ntlm, self.ntlm.address)):
            with self.subTest(address=address):
                self.assertRefused(self.receive(https_proxy=address))
        self.assertEqual(self.server.received, [])


class NoProxyTest(ProxyTestCase):
    def test_no_proxy_entries_match_with_or_without_brackets(self):
        ipv6 = HttpsServer(plain=True, host="::1")
        self.addCleanup(ipv6.close)
        ipv6.route("/s/1", Reply(200, b"statement"))
        refusing_proxy = f"http://127.0.0.1:{unused_port()}"
        self.server.route("/api/v1/getbankstatements", Reply(
            200, f'[{{"format": "pdf", "downloadLink": "{ipv6.origin}/s/1"}}]'.encode(),
            {"Content-Type": "application/json"}))
        cases = {
            "localhost,[::1]": [],
            "localhost, [::1]:8080": [],
            "localhost,::1": [],
            "LOCALHOST,::1": [],
            "*": [],
            "localhost": ["File download failed for: 1"],
        }
        for no_proxy, lines in cases.items():
            for variable in ("no_proxy", "NO_PROXY"):
                with self.subTest(no_proxy=no_proxy, variable=variable):
                    out = f"stm{len(os.listdir(self.tmp))}"
                    result = self.run_bridge(
                        "-api_eplati", "-method", "GetBankStatements", "-o", out, "-username",
                        "u", "-password", "p", "-companyId", "c", "-softwareId", "s",
                        "-merDateFrom", "1", "-merDateTo", "2",
                        env=self.env(https_proxy=refusing_proxy, **{variable: no_proxy}))
                    self.assertOutcome(result, "Running -api_eplati ", *lines)
                    self.assertEqual(os.listdir(self.path(out)),
                                     [] if lines else ["IZVOD_001.pdf"])


if __name__ == "__main__":
    unittest.main()
