"""Bank statement links through a real proxy (Debian's squid): plain http
links take the same proxy as the https calls, and a proxy's refusal fails the
statement instead of being saved as it."""

import json
import os
import unittest

from harness import E2ETestCase, HttpsServer, Reply
from real_servers import Squid

EPLATI = "-api_eplati"
CREDENTIALS = ["-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s",
               "-merDateFrom", "2024-01-01", "-merDateTo", "2024-01-31"]
LIST_PATH = "/api/v1/getbankstatements"


class StatementProxyTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.plain = HttpsServer(plain=True)
        cls.squid = Squid()

    @classmethod
    def tearDownClass(cls):
        cls.squid.close()
        cls.plain.close()
        super().tearDownClass()

    def statements(self, links, **env):
        self.server.route(LIST_PATH, Reply(200, json.dumps(
            [{"format": "pdf", "downloadLink": link} for link in links]).encode(),
            {"Content-Type": "application/json"}))
        return self.run_bridge(EPLATI, "-method", "GetBankStatements", "-o", "stm", *CREDENTIALS,
                               env=self.env(**env))

    def test_plain_http_links_take_the_https_proxy_and_its_refusal_fails_them(self):
        self.plain.route("/s/1", Reply(200, b"first"))
        self.plain.route("/refused/2", Reply(200, b"never reached"))
        self.plain.route("/s/3", Reply(200, b"third"))
        links = [f"{self.plain.origin}/s/1", f"{self.plain.origin}/refused/2",
                 f"{self.plain.origin}/s/3"]
        for variable in ("https_proxy", "HTTPS_PROXY"):
            with self.subTest(variable=variable):
                self.plain.reset()
                self.plain.route("/s/1", Reply(200, b"first"))
                before = len(self.squid.requests())
                result = self.statements(links, **{variable: self.squid.address})
                self.assertOutcome(result, f"Running {EPLATI} ", "File download failed for: 2")
                self.assertEqual(os.listdir(self.path("stm")), ["IZVOD_001.pdf"])
                self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"first")
                self.assertEqual(self.squid.requests(before, expected=3), [
                    ("CONNECT", f"localhost:{self.server.port}", 200, "-"),
                    ("GET", links[0], 200, "-"),
                    ("GET", links[1], 403, "-"),
                ])
                self.assertEqual([r.path for r in self.plain.received], ["/s/1"])

    def test_http_proxy_serves_plain_http_links_when_it_is_set(self):
        self.plain.route("/s/1", Reply(200, b"direct"))
        result = self.statements([f"{self.plain.origin}/s/1"], https_proxy=self.squid.address,
                                 http_proxy=f"http://127.0.0.1:{self.plain.port}")
        # The plain server stands in for an http proxy: it sees the whole URL.
        self.assertOutcome(result, f"Running {EPLATI} ", "File download failed for: 1")
        self.assertEqual([r.path for r in self.plain.received], [f"{self.plain.origin}/s/1"])


if __name__ == "__main__":
    unittest.main()
