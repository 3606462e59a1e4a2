"""The four e-invoice methods whose answers become CSV: a 200 answer of the
expected shape is written as semicolon CSV, anything else as the response
text, and a 200 answer that is not JSON ends the run without touching the file."""

import os
import unittest

from harness import E2ETestCase, Reply, cut_short, running_under_emulator

ERACUN = "-api_eracun"
RUNNING = f"Running {ERACUN} "
CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
JSON_TYPE = {"Content-Type": "application/json; charset=utf-8"}

INBOX_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
              "StatusName", "SenderBusinessNumber", "SenderBusinessUnit", "SenderBusinessName",
              "Updated", "Sent", "Delivered", "Imported"]
OUTBOX_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
               "StatusName", "RecipientBusinessNumber", "RecipientBusinessUnit",
               "RecipientBusinessName", "Created", "Updated", "Sent", "Delivered", "Issued",
               "Imported"]
SENT_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
             "StatusName", "RecipientBusinessNumber", "RecipientBusinessUnit",
             "RecipientBusinessName", "Created", "Sent", "Modified", "Delivered"]


def item(keys, n, drop=(), extra=""):
    """JSON text of one listed item: every key with a simple value, `extra`
    (member text) appended. The text is written out, so member order is exact."""
    members = [f'"{key}": "{key[:3]}{n}"' for key in keys if key not in drop]
    if extra:
        members.append(extra)
    return "{" + ", ".join(members) + "}"


def row(keys, n, drop=(), extra=None):
    fields = ["" if key in drop else f"{key[:3]}{n}" for key in keys]
    if extra is not None:
        fields.append(extra)
    return ";".join(fields) + "\r\n"


def header(keys, *more):
    return ";".join(list(keys) + list(more)) + "\r\n"


class CsvAnswerCase(E2ETestCase):
    def answer(self, path, body, status=200, headers=None):
        self.server.route(path, Reply(status, body if isinstance(body, bytes) else body.encode(),
                                      JSON_TYPE if headers is None else headers))

    def run_method(self, method, *extra):
        return self.run_bridge(ERACUN, "-method", method, "-o", "out.csv", *CREDENTIALS, *extra)

    def assertWritten(self, result, expected):
        self.assertOutcome(result, RUNNING)
        self.assertEqual(self.read("out.csv"), expected)

    def assertResponseText(self, result, body):
        """The default output: the response text with every LF as CR LF."""
        self.assertWritten(result, body.replace("\n", "\r\n").encode())


class QueryInboxTest(CsvAnswerCase):
    PATH = "/apis/v2/queryinbox"

    def test_items_become_csv_with_the_first_items_columns(self):
        extra = '"Note": {"Lines": [1.50, null, true, "it\'s"]}'
        first = ('{"ElectronicId": 4000123456789012345678, "DocumentNr": "R-1/1", '
                 '"DocumentTypeId": 1, "DocumentTypeName": "Račun", "StatusId": 30, '
                 '"StatusName": "Preuzet", "SenderBusinessNumber": "12345678901", '
                 '"SenderBusinessUnit": null, "SenderBusinessName": "Obrt \\"Kovač\\"; Split", '
                 '"Updated": "2024-03-01T10:00:00", "Sent": 1e16, "Delivered": 0.5, '
                 '"Imported": false, ' + extra + '}')
        # The second item sends its members in another order and lacks the extra one.
        second = item(reversed(INBOX_KEYS), 2)
        self.answer(self.PATH, f"[{first},\n {second}]")
        result = self.run_method("QueryInbox")
        self.assertWritten(result, (
            header(INBOX_KEYS, "Note")
            + '4000123456789012345678;R-1/1;1;Račun;30;Preuzet;12345678901;;'
              '"Obrt ""Kovač""; Split";2024-03-01T10:00:00;1e+16;0.5;False;'
              '"{\'Lines\': [1.5, None, True, ""it\'s""]}"\r\n'
            + row(INBOX_KEYS, 2, extra="")).encode())
        sent = self.server.received[0]
        self.assertEqual(sent.method, "POST")
        self.assertEqual(sent.json(), [("Username", "u"), ("Password", "p"), ("CompanyId", "1"),
                                       ("SoftwareId", "s")])

    def test_answers_that_are_not_the_expected_list_are_written_as_text(self):
        one = item(INBOX_KEYS, 1)
        cases = {
            "empty list": "[ ]",
            "object": one,
            "element not an object": f"[{one}, 5]",
            "null element": f"[{one}, null]",
            "missing member": f"[{one}, {item(INBOX_KEYS, 2, drop=['Imported'])}]",
            "member in other case": "[" + one.replace('"Sent"', '"sent"') + "]",
            "outbox item": f"[{item(OUTBOX_KEYS, 1)}]",
            "string": '"[]"',
            "pretty printed object": '{\n  "Message": "Nema dokumenata"\n}\n',
        }
        for name, body in cases.items():
            with self.subTest(name):
                self.answer(self.PATH, body)
                self.assertResponseText(self.run_method("QueryInbox"), body)

    def test_null_values_count_as_present(self):
        nulls = "{" + ", ".join(f'"{key}": null' for key in INBOX_KEYS) + "}"
        self.answer(self.PATH, f"[{nulls}]")
        self.assertWritten(self.run_method("QueryInbox"),
                           (header(INBOX_KEYS) + ";" * 12 + "\r\n").encode())

    def test_a_conversion_failing_part_way_gives_the_text_not_a_partial_csv(self):
        first = item(INBOX_KEYS, 1, extra='"Note": "whole"')
        cases = {
            "later item with a member the first lacks": item(INBOX_KEYS, 2, extra='"Unknown": 1'),
            # valid JSON, but no text that UTF-8 can encode
            "unpaired surrogate": item(INBOX_KEYS, 2, extra='"Note": "cut \\ud83d"'),
        }
        for name, later in cases.items():
            with self.subTest(name):
                body = f"[{first},\n{later}]"
                self.answer(self.PATH, body)
                self.assertResponseText(self.run_method("QueryInbox"), body)

    @unittest.skipIf(running_under_emulator(), "needs POSIX symbolic links")
    def test_an_output_path_that_is_a_link_writes_the_file_it_names(self):
        # Large enough to be staged beside the output rather than kept in memory.
        items = [item(INBOX_KEYS, n) for n in range(5000)]
        self.answer(self.PATH, "[" + ", ".join(items) + "]")
        os.makedirs(self.path("real"))
        self.write("real/answer.csv", "earlier run")
        os.chmod(self.path("real", "answer.csv"), 0o640)
        os.symlink(os.path.join("real", "answer.csv"), self.path("out.csv"))
        result = self.run_method("QueryInbox")
        self.assertOutcome(result, RUNNING)
        self.assertTrue(os.path.islink(self.path("out.csv")))
        written = self.read("real", "answer.csv")
        self.assertTrue(written.startswith(header(INBOX_KEYS).encode()))
        self.assertEqual(written.count(b"\r\n"), 5001)
        self.assertEqual(os.stat(self.path("real", "answer.csv")).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.path("real"))), ["answer.csv"])

    def test_a_shape_failure_found_late_in_a_large_answer_gives_the_text(self):
        # Large enough that the CSV and the text go to files staged beside the
        # output before the 99,999th item shows that the answer has the wrong shape.
        items = [item(INBOX_KEYS, n, drop=("Imported",) if n == 99_998 else ())
                 for n in range(100_000)]
        body = "[" + ",\n".join(items) + "]"
        self.write("out.csv", "earlier run")
        self.answer(self.PATH, body)
        self.assertResponseText(self.run_method("QueryInbox"), body)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["out.csv"])

    def test_a_connection_cut_mid_answer_leaves_the_output_as_it_was(self):
        start = ("[" + ",".join(item(INBOX_KEYS, n) for n in range(20_000))).encode()
        for status in (200, 500):
            with self.subTest(status=status):
                self.write("out.csv", "earlier run")
                self.server.route(self.PATH, cut_short(start, promised=len(start) * 2)
                                  if status == 200 else self.cut_error(start))
                self.assertGeneralFailure(self.run_method("QueryInbox"), ERACUN)
                self.assertEqual(self.read("out.csv"), b"earlier run")
                self.assertEqual(sorted(os.listdir(self.tmp)), ["out.csv"])

    @staticmethod
    def cut_error(start):
        def reply(handler, received):
            handler.send_response(500)
            handler.send_header("Content-Length", str(len(start) * 2))
            handler.end_headers()
            handler.wfile.write(start)
            handler.wfile.flush()
            handler.close_connection = True
        return reply

    def test_statuses_other_than_200_are_written_as_text(self):
        valid = f"[{item(INBOX_KEYS, 1)}]"
        cases = [
            (401, '{"Message": "Authorization has been denied for this request."}'),
            (201, valid),
            (500, "Internal error\nretry later"),
            (404, ""),
        ]
        for status, body in cases:
            with self.subTest(status=status):
                self.answer(self.PATH, body, status=status)
                self.assertResponseText(self.run_method("QueryInbox"), body)

    def test_a_200_answer_that_is_not_json_ends_the_run_and_leaves_the_file(self):
        cases = [b"", b"<html>Service unavailable</html>", b'[{"a": 1}] trailing',
                 b'["\xff"]', b'[{"a": 1e999e5}]', b"[1" + b"0" * 400 + b"-+-]"]
        for body in cases:
            with self.subTest(body=body):
                self.write("out.csv", "earlier run")
                self.answer(self.PATH, body)
                result = self.run_method("QueryInbox")
                self.assertGeneralFailure(result, ERACUN)
                self.assertEqual(self.read("out.csv"), b"earlier run")

    def test_an_unwritable_output_ends_the_run(self):
        for body in (f"[{item(INBOX_KEYS, 1)}]", "[]"):
            with self.subTest(body=body):
                self.answer(self.PATH, body)
                result = self.run_bridge(ERACUN, "-method", "QueryInbox", "-o",
                                         self.path("missing", "out.csv"), *CREDENTIALS)
                self.assertGeneralFailure(result, ERACUN)

    def test_answer_in_a_declared_charset_is_decoded(self):
        body = "[" + item(INBOX_KEYS, 1, extra='"Naziv": "Čakovec"') + "]"
        self.answer(self.PATH, body.encode("windows-1250"),
                    headers={"Content-Type": "application/json; charset=windows-1250"})
        self.assertWritten(self.run_method("QueryInbox"),
                           (header(INBOX_KEYS, "Naziv") + row(INBOX_KEYS, 1, extra="Čakovec")).encode())


class QueryOutboxTest(CsvAnswerCase):
    PATH = "/apis/v2/queryoutbox"

    def test_items_become_csv(self):
        self.answer(self.PATH, f"[{item(OUTBOX_KEYS, 1)}, {item(OUTBOX_KEYS, 2)}]")
        self.assertWritten(self.run_method("QueryOutbox"),
                           (header(OUTBOX_KEYS) + row(OUTBOX_KEYS, 1)
                            + row(OUTBOX_KEYS, 2)).encode())

    def test_wrong_shapes_are_written_as_text(self):
        cases = {
            "second lacks Issued": f"[{item(OUTBOX_KEYS, 1)}, {item(OUTBOX_KEYS, 2, drop=['Issued'])}]",
            "object": item(OUTBOX_KEYS, 1),
            "inbox item": f"[{item(INBOX_KEYS, 1)}]",
            "empty": "[]",
        }
        for name, body in cases.items():
            with self.subTest(name):
                self.answer(self.PATH, body)
                self.assertResponseText(self.run_method("QueryOutbox"), body)

    def test_optional_parameters_follow_the_credentials(self):
        self.answer(self.PATH, "[]")
        self.run_method("QueryOutbox", "-InvoiceNumber", "7", "-CompanyBu", "PJ1")
        self.assertEqual(self.server.received[0].json()[4:],
                         [("CompanyBu", "PJ1"), ("InvoiceNumber", "7")])


class SendTest(CsvAnswerCase):
    PATH = "/apis/v2/send"

    def run_send(self):
        document = self.write("invoice.xml", "<Invoice/>\r\n")
        return self.run_method("Send", "-file", document)

    def test_the_send_result_becomes_two_records(self):
        self.answer(self.PATH, item(SENT_KEYS, 1, extra='"Extra": [1, 2]'))
        self.assertWritten(self.run_send(),
                           (header(SENT_KEYS, "Extra") + row(SENT_KEYS, 1, extra="[1, 2]")).encode())
        self.assertEqual(self.server.received[0].json()[0], ("file", "<Invoice/>\n"))

    def test_wrong_shapes_are_written_as_text(self):
        cases = {
            "array": f"[{item(SENT_KEYS, 1)}]",
            "missing Modified": item(SENT_KEYS, 1, drop=["Modified"]),
            "outbox item": item(OUTBOX_KEYS, 1),
            "null": "null",
        }
        for name, body in cases.items():
            with self.subTest(name):
                self.answer(self.PATH, body)
                self.assertResponseText(self.run_send(), body)

    def test_error_status_is_written_as_text(self):
        body = '{"Message": "Document already sent"}'
        self.answer(self.PATH, body, status=400)
        self.assertResponseText(self.run_send(), body)

    def test_a_200_answer_that_is_not_json_is_kept_beside_the_output(self):
        # The document went out: the caller is told so, and where the answer is.
        self.answer(self.PATH, b"OK", headers={"Content-Type": "text/plain"})
        result = self.run_send()
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(
            f"{RUNNING}\r\nDocument sent, response saved to: ".encode()), result.stdout)
        self.assertFalse(os.path.exists(self.path("out.csv")))


class FiscalizationStatusSenderTest(CsvAnswerCase):
    PATH = "/api/fiscalization/StatusOutbox"

    def run_status(self):
        return self.run_method("FiscalizationStatusSender", "-ElectronicId", "77")

    def test_the_first_entrys_messages_become_csv(self):
        body = ('[{"ElectronicId": 77, "messages": ['
                '{"MessageType": "FISK", "IsSuccess": true, "Text": "U redu"}, '
                '{"IsSuccess": false, "MessageType": "FISK"}]}, '
                '{"messages": [{"MessageType": "ignored", "Unknown": 1}]}]')
        self.answer(self.PATH, body)
        self.assertWritten(self.run_status(),
                           b"MessageType;IsSuccess;Text\r\nFISK;True;U redu\r\nFISK;False;\r\n")

    def test_of_two_messages_members_the_last_counts(self):
        # As with any member given twice, the last one is the entry's value.
        written = {
            "both lists": '[{"messages": [{"a": "old"}], "messages": [{"b": "new"}]}]',
            "first not a list": '[{"messages": {"a": 1}, "messages": [{"b": "new"}]}]',
            "first a failed table": '[{"messages": [], "x": 1, "messages": [{"b": "new"}]}]',
        }
        for name, body in written.items():
            with self.subTest(name):
                self.answer(self.PATH, body)
                self.assertWritten(self.run_status(), b"b\r\nnew\r\n")
        for name, body in {
            "last not a list": '[{"messages": [{"a": 1}], "messages": null}]',
            "last empty": '[{"messages": [{"a": 1}], "messages": []}]',
        }.items():
            with self.subTest(name):
                self.answer(self.PATH, body)
                self.assertResponseText(self.run_status(), body)

    def test_wrong_shapes_and_failed_conversions_are_written_as_text(self):
        cases = {
            "empty list": "[]",
            "first is null": '[null, {"messages": [{"a": 1}]}]',
            "first lacks messages": '[{"Messages": [{"a": 1}]}]',
            "messages is an object": '[{"messages": {"a": 1}}]',
            "messages is empty": '[{"messages": []}]',
            "first message not an object": '[{"messages": ["text"]}]',
            "later message with a new member": '[{"messages": [{"a": 1}, {"a": 2, "b": 3}]}]',
            "object": '{"messages": [{"a": 1}]}',
        }
        for name, body in cases.items():
            with self.subTest(name):
                self.answer(self.PATH, body)
                self.assertResponseText(self.run_status(), body)


if __name__ == "__main__":
    unittest.main()
