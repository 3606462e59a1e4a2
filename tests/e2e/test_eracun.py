"""The e-invoice methods that write the response text, the document upload of
Send, and how parameters are collected into the JSON body."""

import os
import unittest

from harness import E2ETestCase, HttpsServer, Reply, certificates

ERACUN = "-api_eracun"
RUNNING = f"Running {ERACUN} "
CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]


class EracunCase(E2ETestCase):
    def run_method(self, method, *extra, env=None):
        return self.run_bridge(ERACUN, "-method", method, "-o", "out.txt", *extra, env=env)

    def assertOutput(self, result, expected):
        self.assertOutcome(result, RUNNING)
        self.assertEqual(self.read("out.txt"), expected)

    def assertNothingWritten(self):
        self.assertFalse(os.path.exists(self.path("out.txt")))


class TextOutputTest(EracunCase):
    def test_ping_is_a_get_without_body_and_writes_the_text(self):
        self.server.route("/apis/v2/ping", Reply(200, b"pong\nline two\n"))
        self.assertOutput(self.run_method("Ping"), b"pong\r\nline two\r\n")
        [sent] = self.server.received
        self.assertEqual((sent.method, sent.path, sent.body), ("GET", "/apis/v2/ping", b""))

    def test_receive_writes_an_error_answer_without_a_message(self):
        self.server.route("/apis/v2/receive", Reply(500, b'{"Message": "An error has occurred."}'))
        result = self.run_method("Receive", *CREDENTIALS, "-ElectronicId", "9")
        self.assertOutput(result, b'{"Message": "An error has occurred."}')

    def test_an_empty_answer_empties_an_existing_file(self):
        self.write("out.txt", "earlier run")
        self.server.route("/apis/v2/receive", Reply(204))
        result = self.run_method("Receive", *CREDENTIALS, "-ElectronicId", "9")
        self.assertOutput(result, b"")

    def test_a_declared_charset_is_decoded_to_utf8(self):
        text = "Račun broj 7\nKupac: Đuro Šimić, Čakovec"
        self.server.route("/apis/v2/receive", Reply(200, text.encode("windows-1250"), {
            "Content-Type": "text/xml; charset=windows-1250"}))
        result = self.run_method("Receive", *CREDENTIALS, "-ElectronicId", "9")
        self.assertOutput(result, text.replace("\n", "\r\n").encode("utf-8"))

    def test_notify_import_puts_the_id_into_the_path_and_the_body(self):
        self.server.route("/NotifyImport/X-42", Reply(200, b"true"))
        result = self.run_method("NotifyImport", *CREDENTIALS, "-ElectronicId", "X-42")
        self.assertOutput(result, b"true")
        [sent] = self.server.received
        self.assertEqual(sent.method, "POST")
        self.assertEqual(sent.json(), [("Username", "u"), ("Password", "p"), ("CompanyId", "1"),
                                       ("SoftwareId", "s"), ("ElectronicId", "X-42")])

    def test_notify_import_without_an_id_ends_the_run(self):
        for tail in ([], ["-ElectronicId"]):
            with self.subTest(tail=tail):
                result = self.run_method("NotifyImport", *CREDENTIALS, *tail)
                self.assertGeneralFailure(result, ERACUN)
        self.assertEqual(self.server.received, [])
        self.assertNothingWritten()

    def test_notify_import_sends_the_id_as_one_path_segment(self):
        cases = [
            ("../apis/v2/send", "..%2Fapis%2Fv2%2Fsend"),
            ("1/../../velmora_update/api/v1/downloadversion",
             "1%2F..%2F..%2Fvelmora_update%2Fapi%2Fv1%2Fdownloadversion"),
            ("1?x=2", "1%3Fx%3D2"),
            ("1#frag", "1%23frag"),
            ("%2e%2e/x", "%252e%252e%2Fx"),
            ("1 2", "1%202"),
            ("Račun-č", "Ra%C4%8Dun-%C4%8D"),
            ("..", "%2E%2E"),
            (".", "%2E"),
            ("X-42_a.b~c", "X-42_a.b~c"),
        ]
        for value, encoded in cases:
            with self.subTest(value=value):
                self.server.reset()
                self.server.route(f"/NotifyImport/{encoded}", Reply(200, b"true"))
                result = self.run_method("NotifyImport", *CREDENTIALS, "-ElectronicId", value)
                self.assertOutput(result, b"true")
                [sent] = self.server.received
                self.assertEqual((sent.method, sent.path), ("POST", f"/NotifyImport/{encoded}"))
                self.assertEqual(sent.json()[-1], ("ElectronicId", value))

    def test_notify_import_with_a_control_character_in_the_id_sends_nothing(self):
        for value in ["secret\nX-Injected: 1", "secret\r\n", "secret\t1", "secret\x1f",
                      "secret\x7f"]:
            with self.subTest(value=value):
                result = self.run_method("NotifyImport", *CREDENTIALS, "-ElectronicId", value)
                self.assertGeneralFailure(result, ERACUN)
                self.assertIn(b"accbridge: error: the value of -ElectronicId holds a control "
                              b"character, which a request cannot carry", result.stderr)
                self.assertNotIn(b"secret", result.stderr)
        self.assertEqual(self.server.received, [])
        self.assertNothingWritten()

    def test_check_identifier_writes_200_ok_or_the_answer(self):
        args = [*CREDENTIALS, "-IdentifierType", "0", "-IdentifierValue", "12345678901"]
        self.write("out.txt", "an earlier, longer content")
        self.server.route("/api/mps/check", Reply(200, b'{"Found": true}\n'))
        self.assertOutput(self.run_method("CheckIdentifier", *args), b"200 OK")
        self.server.route("/api/mps/check", Reply(404, b"Not found\n"))
        self.assertOutput(self.run_method("CheckIdentifier", *args), b"Not found\r\n")
        self.assertEqual(self.server.received[0].json()[4:],
                         [("IdentifierType", "0"), ("IdentifierValue", "12345678901")])

    def test_check_identifier_without_value_sends_nothing(self):
        result = self.run_method("CheckIdentifier", *CREDENTIALS, "-IdentifierType", "0")
        self.assertOutcome(result, RUNNING, "Missing input argument: IdentifierValue")
        self.assertEqual(self.server.received, [])
        self.assertNothingWritten()

    def test_tls_failure_ends_the_run_without_writing(self):
        untrusted = HttpsServer(cert=certificates().untrusted_cert,
                                key=certificates().untrusted_key)
        self.addCleanup(untrusted.close)
        untrusted.route("/apis/v2/ping", Reply(200, b"pong"))
        result = self.run_method("Ping", env=self.env(ACCBRIDGE_ERACUN_ORIGIN=untrusted.origin))
        self.assertGeneralFailure(result, ERACUN)
        self.assertEqual(untrusted.received, [])
        self.assertNothingWritten()


class SendUploadTest(EracunCase):
    def setUp(self):
        super().setUp()
        self.server.route("/apis/v2/send", Reply(200, b"[]"))

    def sent_file(self, *args):
        result = self.run_method("Send", *CREDENTIALS, *args)
        self.assertOutput(result, b"[]")
        [sent] = self.server.received
        return dict(sent.json())["file"]

    def test_document_text_is_uploaded(self):
        cases = [
            (b"<a>\r\n<b/>\r\n</a>", "<a>\n<b/>\n</a>"),
            (b"one\rtwo\r\rthree\n", "one\ntwo\n\nthree\n"),
            (b"\xef\xbb\xbf<Invoice>\xc4\x8d</Invoice>", "\ufeff<Invoice>\u010d</Invoice>"),
            (b"", ""),
        ]
        for content, text in cases:
            with self.subTest(content=content):
                self.server.reset()
                self.server.route("/apis/v2/send", Reply(200, b"[]"))
                self.assertEqual(self.sent_file("-file", self.write("doc.xml", content)), text)

    def test_unreadable_document_sends_its_path(self):
        invalid = self.write("latin2.xml", b"<a>\xe8</a>")
        missing = self.path("missing.xml")
        for path in (invalid, missing):
            with self.subTest(path=path):
                self.server.reset()
                self.server.route("/apis/v2/send", Reply(200, b"[]"))
                self.assertEqual(self.sent_file("-file", path), path)

    def test_file_flag_missing_or_last_sends_nothing(self):
        for tail in ([], ["-file"]):
            with self.subTest(tail=tail):
                result = self.run_method("Send", *CREDENTIALS, *tail)
                self.assertOutcome(result, RUNNING, "Missing input argument: file")
        self.assertEqual(self.server.received, [])
        self.assertNothingWritten()

    def test_only_the_first_file_pair_is_replaced(self):
        first = self.write("first.xml", "first")
        second = self.write("second.xml", "second")
        self.assertEqual(self.sent_file("-file", first, "-file", second), second)

    def test_an_earlier_argument_equal_to_the_path_keeps_its_place(self):
        document = self.write("doc.xml", "document")
        result = self.run_bridge(ERACUN, "-method", "Send", "-o", "out.txt", "-CompanyBu",
                                 document, *CREDENTIALS, "-file", document)
        self.assertOutput(result, b"[]")
        self.assertEqual(self.server.received[0].json(), [
            ("file", "document"), ("Username", "u"), ("Password", "p"), ("CompanyId", "1"),
            ("SoftwareId", "s"), ("CompanyBu", document)])


class CollectionTest(EracunCase):
    PATH = "/api/fiscalization/StatusOutbox"

    def body_for(self, *args):
        self.server.reset()
        self.server.route(self.PATH, Reply(500, b"no"))
        result = self.run_method("FiscalizationStatusSender", *args)
        self.assertOutput(result, b"no")
        [sent] = self.server.received
        self.assertEqual(sent.header("Content-Type"), "application/json")
        return sent.json()

    def test_members_follow_the_declared_order(self):
        body = self.body_for("-IsSuccess", "true", "-DateFrom", "2024-01-01", "-ElectronicId", "5",
                             "-SoftwareId", "s", "-CompanyId", "123", "-Password", "p",
                             "-Username", "u", "-Unknown", "x", "-CompanyBu", "")
        self.assertEqual(body, [
            ("Username", "u"), ("Password", "p"), ("CompanyId", "123"), ("SoftwareId", "s"),
            ("ElectronicId", "5"), ("CompanyBu", ""), ("DateFrom", "2024-01-01"),
            ("IsSuccess", "true")])

    def test_values_are_taken_as_they_stand(self):
        cases = [
            # a value that starts with "-"
            (["-Username", "-u", "-Password", "p"], {"Username": "-u", "Password": "p"}),
            # a flag given twice: its first value
            (["-Username", "u1", "-Password", "p", "-Username", "u2"],
             {"Username": "u1", "Password": "p"}),
            # a flag standing as the value of another flag still counts there
            (["-Username", "-Password", "-Password", "pw"],
             {"Username": "-Password", "Password": "-Password"}),
            # spaces and letters outside ASCII unchanged
            (["-Username", " Šime ", "-Password", "p\"q"],
             {"Username": " Šime ", "Password": "p\"q"}),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                body = dict(self.body_for(*args, "-CompanyId", "1", "-SoftwareId", "s",
                                          "-ElectronicId", "5"))
                for name, value in expected.items():
                    self.assertEqual(body[name], value)

    def test_an_optional_flag_standing_last_is_left_out(self):
        body = self.body_for(*CREDENTIALS, "-ElectronicId", "5", "-MessageType", "FISK",
                             "-IsSuccess")
        self.assertEqual([name for name, _ in body][-1], "MessageType")
        self.assertNotIn("IsSuccess", dict(body))


if __name__ == "__main__":
    unittest.main()
