"""Bank statements: the list from the bank-data service, one download per
statement, and the files in the -o directory."""

import json
import os
import unittest

from harness import E2ETestCase, HttpsServer, Reply, certificates, cut_short, unused_port

EPLATI = "-api_eplati"
CREDENTIALS = ["-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s",
               "-merDateFrom", "2024-01-01", "-merDateTo", "2024-01-31"]
LIST_PATH = "/api/v1/getbankstatements"


class StatementsTestCase(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.plain = HttpsServer(plain=True)

    @classmethod
    def tearDownClass(cls):
        cls.plain.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.plain.reset()

    def link(self, name):
        return f"{self.server.origin}/s/{name}"

    def answer(self, value, status=200):
        body = value if isinstance(value, bytes) else json.dumps(value).encode()
        self.server.route(LIST_PATH, Reply(status, body, {"Content-Type": "application/json"}))

    def statements(self, out="stm"):
        return self.run_bridge(EPLATI, "-method", "GetBankStatements", "-o", out, *CREDENTIALS)

    def downloads(self):
        return [request for request in self.server.received if request.path != LIST_PATH]

    def listing(self, folder="stm"):
        return sorted(os.listdir(self.path(folder)))

    def assertRunning(self, result, *lines):
        self.assertOutcome(result, f"Running {EPLATI} ", *lines)


class DownloadTest(StatementsTestCase):
    def test_each_statement_is_saved_byte_for_byte_under_its_number(self):
        formats = ["pdf", "camt.053", "MT940", "PDF", None, 53]
        bodies = [b"%PDF-1.4\r\n\x00\xff\n", b"<Document>\n</Document>", b":20:MT940\r\n",
                  b"upper", b"", b"number"]
        self.answer([{"format": f, "downloadLink": self.link(f"{i}?token=a%20b&n={i}"),
                      "other": "ignored"} for i, f in enumerate(formats)])
        for i, body in enumerate(bodies):
            self.server.route(f"/s/{i}?token=a%20b&n={i}",
                              Reply(200, body, {"Content-Type": "text/plain; charset=utf-8"}))
        self.assertRunning(self.statements())
        names = ["IZVOD_001.pdf", "IZVOD_002.xml", "IZVOD_003.txt", "IZVOD_004.txt",
                 "IZVOD_005.txt", "IZVOD_006.txt"]
        self.assertEqual(self.listing(), names)
        for name, body in zip(names, bodies):
            self.assertEqual(self.read("stm", name), body)
        self.assertEqual(os.listdir(self.tmp), ["stm"])
        downloads = self.downloads()
        self.assertEqual([r.path for r in downloads],
                         [f"/s/{i}?token=a%20b&n={i}" for i in range(len(formats))])
        for request in downloads:
            self.assertEqual(request.method, "GET")
            self.assertEqual(request.body, b"")
            self.assertIsNone(request.header("X-Request-ID"))
            self.assertIsNone(request.header("Content-Type"))
            self.assertIsNone(request.header("Authorization"))

    def test_the_thousandth_statement_has_four_digits(self):
        # Plain HTTP links keep a thousand downloads quick.
        self.plain.route("/s", Reply(200, b"x"))
        self.answer([{"format": "pdf", "downloadLink": f"{self.plain.origin}/s"}] * 1000)
        self.assertRunning(self.statements())
        listing = self.listing()
        self.assertEqual(len(listing), 1000)
        self.assertEqual(listing[0], "IZVOD_001.pdf")
        self.assertIn("IZVOD_999.pdf", listing)
        self.assertIn("IZVOD_1000.pdf", listing)
        self.assertNotIn("IZVOD_0999.pdf", listing)

    def test_an_error_page_fails_the_statement_it_stands_for(self):
        statuses = {404: b"not found", 500: b"server error", 403: b"forbidden",
                    407: b"proxy authentication required", 300: b"choose", 304: b""}
        self.server.route("/s/1", Reply(200, b"first"))
        self.server.route("/s/3", Reply(200, b"third"))
        for status, page in statuses.items():
            with self.subTest(status=status):
                before = len(self.server.received)
                self.server.route("/s/2", Reply(status, page))
                out = f"out{len(os.listdir(self.tmp))}"
                self.answer([{"format": "pdf", "downloadLink": self.link(i)} for i in (1, 2, 3)])
                self.assertRunning(self.statements(out), "File download failed for: 2")
                self.assertEqual(self.listing(out), ["IZVOD_001.pdf"])
                self.assertEqual(self.read(out, "IZVOD_001.pdf"), b"first")
                self.assertNotIn("/s/3", [r.path for r in self.server.received[before:]])

    def test_every_2xx_answer_is_the_statement(self):
        replies = [Reply(200, b"ok"), Reply(201, b"created"), Reply(203, b"copy"),
                   Reply(204, b"")]
        self.answer([{"format": "pdf", "downloadLink": self.link(i)} for i in range(4)])
        for i, reply in enumerate(replies):
            self.server.route(f"/s/{i}", reply)
        self.assertRunning(self.statements())
        self.assertEqual([self.read("stm", f"IZVOD_00{i + 1}.pdf") for i in range(4)],
                         [b"ok", b"created", b"copy", b""])

    def test_redirects_are_followed_up_to_five_from_http_on_to_https(self):
        # The first hops over plain HTTP, the rest over HTTPS: https never
        # leads back to http.
        def chain(prefix, hops):
            def server(hop):
                return self.plain if hop < 3 else self.server
            for hop in range(hops):
                server(hop).route(f"/{prefix}/{hop}", Reply(302, b"", {
                    "Location": f"{server(hop + 1).origin}/{prefix}/{hop + 1}"}))
            server(hops).route(f"/{prefix}/{hops}", Reply(200, f"{prefix} content".encode()))
            return f"{self.plain.origin}/{prefix}/0"

        self.answer([{"format": "pdf", "downloadLink": chain("five", 5)},
                     {"format": "pdf", "downloadLink": chain("six", 6)},
                     {"format": "pdf", "downloadLink": self.link("never")}])
        self.assertRunning(self.statements(), "File download failed for: 2")
        self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"five content")
        self.assertEqual(self.listing(), ["IZVOD_001.pdf"])
        self.assertNotIn("/six/6", [r.path for r in self.server.received + self.plain.received])


class FailureTest(StatementsTestCase):
    def test_a_failing_statement_stops_the_run_at_its_number(self):
        untrusted = HttpsServer(certificates().untrusted_cert, certificates().untrusted_key)
        self.addCleanup(untrusted.close)
        untrusted.route("/s/2", Reply(200, b"from an untrusted server"))
        self.server.route("/s/cut", cut_short(b"partial statement"))
        cases = {
            "unreachable": {"format": "camt.053",
                            "downloadLink": f"https://localhost:{unused_port()}/s/2"},
            "cut mid-body": {"format": "camt.053", "downloadLink": self.link("cut")},
            "untrusted certificate": {"format": "camt.053",
                                      "downloadLink": f"{untrusted.origin}/s/2"},
            "no link": {"format": "camt.053"},
            "no format": {"downloadLink": self.link(2)},
            "link not a string": {"format": "camt.053", "downloadLink": 2},
            "empty link": {"format": "camt.053", "downloadLink": ""},
            "local file": {"format": "camt.053", "downloadLink": "file:///etc/hostname"},
            "other protocol": {"format": "camt.053", "downloadLink": "ftp://localhost/s/2"},
            "link with a NUL": {"format": "camt.053", "downloadLink": self.link(2) + "\u0000x"},
            "not an object": [self.link(2)],
        }
        self.server.route("/s/1", Reply(200, b"first"))
        self.server.route("/s/2", Reply(200, b"second"))
        self.server.route("/s/3", Reply(200, b"third"))
        for case, second in cases.items():
            with self.subTest(case=case):
                before = len(self.server.received)
                self.write("stm/IZVOD_002.xml", "earlier statement")
                self.answer([{"format": "pdf", "downloadLink": self.link(1)}, second,
                             {"format": "pdf", "downloadLink": self.link(3)}])
                self.assertRunning(self.statements(), "File download failed for: 2")
                self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"first")
                self.assertEqual(self.read("stm", "IZVOD_002.xml"), b"earlier statement")
                self.assertEqual(self.listing(), ["IZVOD_001.pdf", "IZVOD_002.xml"])
                paths = [r.path for r in self.server.received[before:]]
                self.assertNotIn("/s/3", paths)
                self.assertNotIn("/s/2", paths)
        self.assertEqual(untrusted.received, [])

    def test_answers_that_are_not_lists(self):
        statement = {"format": "pdf", "downloadLink": self.link(1)}
        self.server.route("/s/1", Reply(200, b"statement"))
        cases = [
            ({"statements": [statement]}, ["File download failed for: 1"]),
            (statement, ["File download failed for: 1"]),
            ("a", ["File download failed for: 1"]),
            ({}, []),
            ("", []),
            ([], []),
        ]
        for value, lines in cases:
            with self.subTest(value=value):
                out = f"out{len(os.listdir(self.tmp))}"
                self.answer(value)
                self.assertRunning(self.statements(out), *lines)
                self.assertEqual(self.listing(out), [])
        self.assertEqual(self.downloads(), [])

    def test_scalar_answers_take_the_general_failure_path(self):
        for body in (b"null", b"5", b"true", b"false", b"-1.5e3"):
            with self.subTest(body=body):
                self.answer(body)
                out = f"out{len(os.listdir(self.tmp))}"
                self.assertGeneralFailure(self.statements(out), EPLATI)
                self.assertEqual(self.listing(out), [])

    def test_nothing_is_created_before_a_usable_answer(self):
        cases = [
            (Reply(200, b"<html>not json</html>"), "Response could not be parsed to JSON"),
            (Reply(200, b""), "Response could not be parsed to JSON"),
            (Reply(200, b'[{"format": "pdf", "downloadLink": "x", "n": 1e999.5.5}]'),
             "Response could not be parsed to JSON"),
            (Reply(204, b""), "Request failed with status: 204"),
            (Reply(500, b"[]"), "Request failed with status: 500"),
        ]
        for reply, line in cases:
            with self.subTest(reply=reply):
                self.server.route(LIST_PATH, reply)
                self.assertRunning(self.statements(), line)
                self.assertEqual(os.listdir(self.tmp), [])


class DirectoryTest(StatementsTestCase):
    def test_an_existing_directory_is_used_as_it_is(self):
        self.write("stm/IZVOD_001.pdf", "old first")
        self.write("stm/IZVOD_002.pdf", "old second")
        self.write("stm/notes.txt", "mine")
        self.answer([{"format": "pdf", "downloadLink": self.link(1)}])
        self.server.route("/s/1", Reply(200, b"new first"))
        self.assertRunning(self.statements())
        self.assertEqual(self.listing(), ["IZVOD_001.pdf", "IZVOD_002.pdf", "notes.txt"])
        self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"new first")
        self.assertEqual(self.read("stm", "IZVOD_002.pdf"), b"old second")
        self.assertEqual(self.read("stm", "notes.txt"), b"mine")

    def test_only_the_last_level_is_created(self):
        self.answer([{"format": "pdf", "downloadLink": self.link(1)}])
        self.server.route("/s/1", Reply(200, b"first"))
        self.write("file", "a file")
        for out in (self.path("missing", "stm"), self.path("file")):
            with self.subTest(out=out):
                self.assertGeneralFailure(self.statements(out), EPLATI)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["file"])
        self.assertEqual(self.read("file"), b"a file")
        self.assertEqual(self.downloads(), [])

    def test_an_output_path_ending_in_a_separator_still_works(self):
        self.answer([{"format": "camt.053", "downloadLink": self.link(1)}])
        self.server.route("/s/1", Reply(200, b"<x/>"))
        self.assertRunning(self.statements(self.path("stm") + os.sep))
        self.assertEqual(self.read("stm", "IZVOD_001.xml"), b"<x/>")


class ProxySchemeTest(StatementsTestCase):
    def test_only_http_proxy_set_serves_an_http_link_in_any_case(self):
        proxy = f"http://127.0.0.1:{self.plain.port}"
        for number, scheme in enumerate(("http", "HTTP", "Http")):
            with self.subTest(scheme=scheme):
                self.plain.reset()
                self.plain.route("/s/1", Reply(200, b"direct"))
                self.answer([{"format": "pdf",
                              "downloadLink": f"{scheme}://127.0.0.1:{self.plain.port}/s/1"}])
                out = f"stm{number}"  # names that differ in case alone are one on Windows
                result = self.run_bridge(EPLATI, "-method", "GetBankStatements", "-o", out,
                                         *CREDENTIALS, env=self.env(http_proxy=proxy))
                # The plain server stands in for the proxy: it is asked for the
                # whole URL, which it does not serve; going direct would have
                # fetched "/s/1" and saved it.
                self.assertRunning(result, "File download failed for: 1")
                self.assertEqual([r.path for r in self.plain.received],
                                 [f"http://127.0.0.1:{self.plain.port}/s/1"])
                self.assertEqual(self.listing(out), [])


if __name__ == "__main__":
    unittest.main()
