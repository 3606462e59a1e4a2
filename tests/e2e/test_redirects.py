"""Redirects after a request: which method and body the next hop gets, what
of the caller's (headers, credentials in the body) may go to another origin,
and https never leading to http. A second server on another port is another
origin; its certificate names the same host."""

import json
import os
import unittest

from harness import E2ETestCase, HttpsServer, Reply

EPLATI = "-api_eplati"
ERACUN = "-api_eracun"
PASSWORD = "Pw-7311-secret"
ACCOUNTS = [EPLATI, "-method", "GetAccounts", "-o", "out.xml", "-username", "u",
            "-password", PASSWORD, "-companyId", "c", "-softwareId", "s"]
ACCOUNTS_PATH = "/api/v1/getaccounts"
SEND_PATH = "/apis/v2/send"
DOCUMENT = b"<Invoice>7311</Invoice>"
DECLARATION = b'<?xml version="1.0" encoding="UTF-8"?>\r\n'
ACCOUNTS_XML = (DECLARATION + b'<getaccounts type="dict">\r\n  <a type="int">1</a>\r\n'
                b'</getaccounts>\r\n')
POSSIBLY_SENT = "Document possibly sent, no response received"
JSON_TYPE = {"Content-Type": "application/json; charset=utf-8"}
# Headers the HTTP client adds by itself to every request.
CLIENT_HEADERS = {"host", "user-agent", "accept", "accept-encoding", "content-length"}


MOVED_ACCOUNTS = {"/api/v1/moved": Reply(200, b'{"a": 1}', JSON_TYPE)}


def moved(status, location):
    return Reply(status, b"moved", {"Location": location})


def reset_after_request(handler, received):
    handler.close_connection = True


class RedirectCase(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.other = HttpsServer()
        cls.plain = HttpsServer(plain=True)

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        cls.plain.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.other.reset()
        self.plain.reset()
        self.write("out.xml", "old content")

    def routes(self, routes):
        """A fresh routes table on the first server."""
        self.server.reset()
        for path, reply in routes.items():
            self.server.route(path, reply)

    def accounts(self, first, **routes):
        self.routes({ACCOUNTS_PATH: first, **routes})
        return self.run_bridge(*ACCOUNTS)

    def send(self, first, **routes):
        self.routes({SEND_PATH: first, **routes})
        document = self.write("racun.xml", DOCUMENT)
        return self.run_bridge(ERACUN, "-method", "Send", "-o", "out.txt", "-file", document,
                               "-Username", "u", "-Password", PASSWORD, "-CompanyId", "1",
                               "-SoftwareId", "s")

    def assertNothingOfTheCallers(self, request):
        names = {name.lower() for name, _ in request.headers}
        self.assertLessEqual(names, CLIENT_HEADERS, request.headers)
        self.assertEqual(request.body, b"")
        self.assertNotIn(PASSWORD, repr(request.headers))


class SameOriginTest(RedirectCase):
    def test_what_the_next_hop_gets_after_a_post(self):
        # status: the method the second hop uses; a GET has no body, nor the
        # content type that described it, but keeps the request's own id.
        table = {301: "GET", 302: "GET", 303: "GET", 307: "POST", 308: "POST"}
        for status, method in table.items():
            with self.subTest(status=status):
                result = self.accounts(moved(status, "moved"), **MOVED_ACCOUNTS)
                self.assertOutcome(result, f"Running {EPLATI} ")
                self.assertEqual(self.read("out.xml"), ACCOUNTS_XML)
                first, second = self.server.received
                self.assertEqual((first.method, first.path), ("POST", ACCOUNTS_PATH))
                self.assertEqual((second.method, second.path), (method, "/api/v1/moved"))
                self.assertEqual(second.header("X-Request-ID"), first.header("X-Request-ID"))
                if method == "POST":
                    self.assertEqual(second.body, first.body)
                    self.assertIn(PASSWORD.encode(), second.body)
                    self.assertEqual(second.header("Content-Type"), "application/json")
                else:
                    self.assertEqual(second.body, b"")
                    self.assertIsNone(second.header("Content-Type"))
                    self.assertIsNone(second.header("Content-Length"))

    def test_answers_that_name_no_place_to_go_are_the_answer(self):
        for status in (300, 304, 305, 306):
            with self.subTest(status=status):
                self.write("out.xml", "old content")
                result = self.accounts(moved(status, "moved"), **MOVED_ACCOUNTS)
                self.assertOutcome(result, f"Running {EPLATI} ",
                                   f"Request failed with status: {status}")
                self.assertEqual([r.path for r in self.server.received], [ACCOUNTS_PATH])
                self.assertEqual(self.read("out.xml"), b"old content")

    def test_a_send_whose_redirected_upload_breaks_off_is_possibly_sent(self):
        # The first hop was written: the document may have been taken there.
        for status in (303, 307):
            with self.subTest(status=status):
                result = self.send(moved(status, "/apis/v2/again"),
                                   **{"/apis/v2/again": reset_after_request})
                self.assertOutcome(result, f"Running {ERACUN} ", POSSIBLY_SENT)
                self.assertEqual([r.path for r in self.server.received],
                                 [SEND_PATH, "/apis/v2/again"])


class OtherOriginTest(RedirectCase):
    def test_a_hop_to_another_origin_takes_nothing_of_the_callers(self):
        # 301/302/303 turn the POST into a GET, which goes without the body
        # (the credentials) and without the caller's headers. 307 and 308
        # would need the body there: the redirect is then the answer.
        for status in (301, 302, 303, 307, 308):
            with self.subTest(status=status):
                self.other.reset()
                self.write("out.xml", "old content")
                self.other.route("/elsewhere", Reply(200, b'{"a": 1}', JSON_TYPE))
                result = self.accounts(moved(status, f"{self.other.origin}/elsewhere"))
                if status in (307, 308):
                    self.assertOutcome(result, f"Running {EPLATI} ",
                                       f"Request failed with status: {status}")
                    self.assertEqual(self.read("out.xml"), b"old content")
                    self.assertEqual(self.other.received, [])
                else:
                    self.assertOutcome(result, f"Running {EPLATI} ")
                    self.assertEqual(self.read("out.xml"), ACCOUNTS_XML)
                    [request] = self.other.received
                    self.assertEqual((request.method, request.path), ("GET", "/elsewhere"))
                    self.assertNothingOfTheCallers(request)

    def test_a_document_with_credentials_in_its_body_stays_with_its_origin(self):
        # Send's answer of another status than 200 is written as text.
        for status in (303, 307, 308):
            with self.subTest(status=status):
                self.other.reset()
                self.other.route("/elsewhere", Reply(200, b"[]", JSON_TYPE))
                result = self.send(moved(status, f"{self.other.origin}/elsewhere"))
                self.assertOutcome(result, f"Running {ERACUN} ")
                if status == 303:
                    [request] = self.other.received
                    self.assertEqual(request.method, "GET")
                    self.assertNothingOfTheCallers(request)
                    self.assertEqual(self.read("out.txt"), b"[]")
                else:
                    self.assertEqual(self.other.received, [])
                    self.assertEqual(self.read("out.txt"), b"moved")


class PlainHttpTest(RedirectCase):
    def test_https_never_leads_to_http(self):
        target = f"{self.plain.origin}/taken?token=tok-secret"
        self.plain.route("/taken?token=tok-secret", Reply(200, b'{"a": 1}', JSON_TYPE))
        shown = f"{self.plain.origin}/taken"
        for status in (301, 302, 303, 307, 308):
            with self.subTest(method="GetAccounts", status=status):
                result = self.accounts(moved(status, target))
                self.assertGeneralFailure(result, EPLATI)
                message = result.stderr.decode()
                self.assertIn("from https to plain http", message)
                self.assertIn(shown, message)
                self.assertNotIn("tok-secret", message)
                self.assertEqual(self.read("out.xml"), b"old content")
            with self.subTest(method="Send", status=status):
                # The service answered, so it may have acted on the document.
                result = self.send(moved(status, target))
                self.assertOutcome(result, f"Running {ERACUN} ", POSSIBLY_SENT)
                self.assertIn("from https to plain http", result.stderr.decode())
                self.assertFalse(os.path.exists(self.path("out.txt")))
        with self.subTest(method="GetBankStatements"):
            # A statement link may be plain http, but not after https.
            listing = [{"format": "pdf", "downloadLink": f"{self.server.origin}/s/1"}]
            self.routes({"/s/1": moved(302, target), "/api/v1/getbankstatements":
                         Reply(200, json.dumps(listing).encode(), JSON_TYPE)})
            result = self.run_bridge(EPLATI, "-method", "GetBankStatements", "-o", "stm",
                                     "-username", "u", "-password", "p", "-companyId", "c",
                                     "-softwareId", "s", "-merDateFrom", "1", "-merDateTo", "2")
            self.assertOutcome(result, f"Running {EPLATI} ", "File download failed for: 1")
            self.assertEqual(os.listdir(self.path("stm")), [])
        self.assertEqual(self.plain.received, [])


if __name__ == "__main__":
    unittest.main()
