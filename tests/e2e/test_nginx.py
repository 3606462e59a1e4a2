"""Answers from a real nginx (Debian's) with HTTP/2 and gzip switched on,
which answers a POST before reading its body: every run must give exactly
what the same answer gives from the plain test server, uploads of 200 KB
included, over HTTP/1.1."""

import json
import os
import unittest

from harness import E2ETestCase, Reply
from real_servers import Nginx

ERACUN_LOGIN = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
EPLATI_LOGIN = ["-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s"]
RUNS_EACH = 5
# Large enough that gzip matters and the answer spans many frames.
ACCOUNTS = json.dumps({"accounts": [{"iban": f"HR{n:019d}", "naziv": f"Račun {n} – €"}
                                    for n in range(3000)]}, ensure_ascii=False).encode()
RECEIVED = ("<Invoice>" + "Čakovec; ".join(str(n) for n in range(40000)) + "</Invoice>\n").encode()
SENT = ("<Invoice>" + "Đurđevac\n" * 20000 + "</Invoice>\n")  # about 200 KB
SEND_ANSWER = json.dumps({"ElectronicId": 7, "DocumentNr": "R-1", "DocumentTypeId": 1,
                          "DocumentTypeName": "Račun", "StatusId": 20, "StatusName": "Poslan",
                          "RecipientBusinessNumber": "1", "RecipientBusinessUnit": "",
                          "RecipientBusinessName": "Ž", "Created": "x", "Sent": "y",
                          "Modified": "z", "Delivered": None}).encode()
FILES = {
    "api/v1/getaccounts": ACCOUNTS,
    "apis/v2/receive": RECEIVED,
    "apis/v2/send": SEND_ANSWER,
}
# (name, arguments) of runs whose written file is compared
RUNS = [
    ("GetAccounts", ["-api_eplati", "-method", "GetAccounts", "-o", "out", *EPLATI_LOGIN]),
    ("Receive", ["-api_eracun", "-method", "Receive", "-o", "out", *ERACUN_LOGIN,
                 "-ElectronicId", "1"]),
    ("Send 200 KB", ["-api_eracun", "-method", "Send", "-o", "out", *ERACUN_LOGIN,
                     "-file", "upload.xml"]),
]


class NginxHttp2GzipTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.nginx = Nginx(FILES)

    @classmethod
    def tearDownClass(cls):
        cls.nginx.close()
        super().tearDownClass()

    def output_of(self, args, origin):
        folder = self.path(f"run{len(os.listdir(self.tmp))}")
        os.mkdir(folder)
        with open(os.path.join(folder, "upload.xml"), "w", encoding="utf-8") as f:
            f.write(SENT)
        # A hang would be a failure; the stall bound keeps it short.
        env = self.env(ACCBRIDGE_STALL_TIMEOUT="30", ACCBRIDGE_ERACUN_ORIGIN=origin,
                       ACCBRIDGE_EPLATI_ORIGIN=origin)
        result = self.run_bridge(*args, env=env, cwd=folder)
        written = None
        if os.path.exists(os.path.join(folder, "out")):
            with open(os.path.join(folder, "out"), "rb") as f:
                written = f.read()
        return result.stdout, result.returncode, result.stderr, written

    def test_every_run_gives_what_the_plain_server_gives(self):
        for path, body in FILES.items():
            self.server.route("/" + path, Reply(200, body, {
                "Content-Type": "application/json; charset=utf-8"}))
        for name, args in RUNS:
            stdout, status, _, expected = self.output_of(args, self.server.origin)
            self.assertEqual((stdout, status), (f"Running {args[0]} \r\n".encode(), 0))
            for attempt in range(RUNS_EACH):
                with self.subTest(method=name, attempt=attempt):
                    stdout, status, stderr, written = self.output_of(args, self.nginx.origin)
                    self.assertEqual((stdout, status), (f"Running {args[0]} \r\n".encode(), 0),
                                     stderr.decode(errors="replace"))
                    self.assertEqual(written, expected)
        sent = self.server.received[-1].body
        self.assertGreater(len(sent), 200_000)
        requests = self.nginx.requests()
        self.assertEqual(len(requests), len(RUNS) * RUNS_EACH)
        for method, uri, protocol, status, body_bytes, request_length in requests:
            self.assertEqual((method, protocol, status), ("POST", "HTTP/1.1", 200))
            # gzip was on: what travelled is smaller than the file
            self.assertLess(body_bytes, len(FILES[uri.lstrip("/")]), uri)


REDIRECTS = [301, 302, 303, 307, 308]


class NginxRedirectTest(E2ETestCase):
    """nginx moving an API call elsewhere on its own origin, as a real server
    answers a POST it has not read the body of: 301, 302 and 303 are taken
    up with a GET, 307 and 308 with the same POST and body."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        locations = "\n".join(
            f"    location = /moved{status}/api/v1/getaccounts "
            f"{{ return {status} /api/v1/getaccounts; }}" for status in REDIRECTS)
        cls.nginx = Nginx(FILES, locations)

    @classmethod
    def tearDownClass(cls):
        cls.nginx.close()
        super().tearDownClass()

    def accounts_through(self, origin):
        result = self.run_bridge("-api_eplati", "-method", "GetAccounts", "-o", "out",
                                 *EPLATI_LOGIN, env=self.env(ACCBRIDGE_EPLATI_ORIGIN=origin))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return self.read("out")

    def test_each_redirect_reaches_the_file_with_the_method_it_calls_for(self):
        direct = self.accounts_through(self.nginx.origin)
        for status in REDIRECTS:
            with self.subTest(status=status):
                before = len(self.nginx.requests())
                self.assertEqual(self.accounts_through(f"{self.nginx.origin}/moved{status}"),
                                 direct)
                hops = [(method, uri, status_sent)
                        for method, uri, _, status_sent, _, _ in self.nginx.requests()[before:]]
                second = "GET" if status in (301, 302, 303) else "POST"
                self.assertEqual(hops, [("POST", f"/moved{status}/api/v1/getaccounts", status),
                                        (second, "/api/v1/getaccounts", 200)])


if __name__ == "__main__":
    unittest.main()
