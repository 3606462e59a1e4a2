"""Bank-data service: requests as the service receives them, the status rule,
the outcome lines, and answers written as XML documents."""

import json
import os
import re
import unittest
import xml.etree.ElementTree as ET

from harness import E2ETestCase, Reply, cut_short

EPLATI = "-api_eplati"
CREDENTIALS = ["-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s"]
COMMON = [("username", "u"), ("password", "p"), ("companyId", "c"), ("softwareId", "s")]
UUID4 = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\Z")
DECLARATION = b'<?xml version="1.0" encoding="UTF-8"?>\r\n'
# Headers the HTTP client adds by itself; the service adds only its two.
CLIENT_HEADERS = {"host", "user-agent", "accept", "accept-encoding", "content-length"}


def json_reply(value, status=200):
    return Reply(status, json.dumps(value).encode(),
                 {"Content-Type": "application/json; charset=utf-8"})


class _Object(list):
    """A JSON object as its members in order, duplicates kept."""


def typed_json(text):
    """A JSON text as (type, content) pairs in the XML's vocabulary, numbers
    kept as their source text."""
    def typed(value):
        if isinstance(value, _Object):
            return ("dict", [(name, typed(member)) for name, member in value])
        if isinstance(value, list):
            return ("list", [typed(element) for element in value])
        if isinstance(value, tuple):
            return value
        if value is True or value is False:
            return ("bool", "true" if value else "false")
        if value is None:
            return ("null", None)
        return ("str", value)
    return typed(json.loads(text, object_pairs_hook=_Object,
                            parse_int=lambda s: ("int", s), parse_float=lambda s: ("float", s)))


def typed_xml(element):
    """The same pairs read back from an element of the XML document."""
    kind = element.get("type")
    allowed = {"type", "name"} if element.tag == "key" else {"type"}
    assert set(element.attrib) <= allowed, element.attrib
    if kind == "dict":
        return ("dict", [(child.get("name", child.tag) if child.tag == "key" else child.tag,
                          typed_xml(child)) for child in element])
    if kind == "list":
        assert all(child.tag == "item" for child in element)
        return ("list", [typed_xml(child) for child in element])
    assert len(element) == 0
    if kind == "null":
        assert element.text is None
        return ("null", None)
    assert kind in ("str", "int", "float", "bool"), kind
    return (kind, element.text or "")


class EplatiTestCase(E2ETestCase):
    def eplati(self, method, *extra, out="out.xml"):
        return self.run_bridge(EPLATI, "-method", method, "-o", out, *CREDENTIALS, *extra)

    def assertRunning(self, result, *lines):
        self.assertOutcome(result, f"Running {EPLATI} ", *lines)


class RequestTest(EplatiTestCase):
    def test_each_method_posts_its_parameters_in_declared_order(self):
        # Flags come in an order of their own; the body follows the lists.
        cases = [
            ("GetAccounts", ["-ownerAccount", "HR2", "-debtorAccount", "HR1"], "getaccounts",
             [("debtorAccount", _Object([("iban", "HR1")]))]),
            ("GetBankStatements",
             ["-merFormat", "pdf", "-merDateTo", "2024-01-31", "-merDateFrom", "2024-01-01"],
             "getbankstatements",
             [("merDateFrom", "2024-01-01"), ("merDateTo", "2024-01-31"), ("merFormat", "pdf")]),
            ("GetTransactions",
             ["-ownerAccount", "HR2", "-merDateTo", "31.01.2024", "-debtorAccount", "HR1",
              "-merDateFrom", "1.1.2024", "-bookingStatus", "booked"],
             "gettransactions",
             [("bookingStatus", "booked"), ("merDateFrom", "1.1.2024"), ("merDateTo", "31.01.2024"),
              ("debtorAccount", _Object([("iban", "HR1")])),
              ("ownerAccount", _Object([("iban", "HR2")]))]),
            ("GetConsents", ["-merFormat", "pdf"], "getconsents", []),
            ("GetConsentURL", [], "getconsenturl", []),
        ]
        for method, extra, path, own in cases:
            with self.subTest(method=method):
                self.server.reset()
                self.server.route(f"/api/v1/{path}", json_reply([]))
                result = self.run_bridge(EPLATI, *extra, "-softwareId", "s", "-method", method,
                                         "-companyId", "c", "-o", path, "-password", "p",
                                         "-username", "u")
                self.assertRunning(result)
                [request] = self.server.received
                self.assertEqual((request.method, request.path), ("POST", f"/api/v1/{path}"))
                self.assertEqual(request.json(), COMMON + own)
                self.assertEqual(request.header("Content-Type"), "application/json")
                self.assertRegex(request.header("X-Request-ID"), UUID4)
                names = {name.lower() for name, _ in request.headers}
                self.assertLessEqual(names, CLIENT_HEADERS | {"content-type", "x-request-id"})

    def test_values_travel_unchanged(self):
        self.server.route("/api/v1/getaccounts", json_reply({}))
        result = self.run_bridge(EPLATI, "-method", "GetAccounts", "-o", "out.xml",
                                 "-username", "", "-password", "-p\u010d ", "-companyId", "007",
                                 "-softwareId", "true", "-username", "second", "-debtorAccount")
        self.assertRunning(result)
        self.assertEqual(self.server.received[0].json(),
                         [("username", ""), ("password", "-p\u010d "), ("companyId", "007"),
                          ("softwareId", "true")])

    def test_every_request_carries_a_new_identifier(self):
        self.server.route("/api/v1/getconsents", json_reply({"a": 1}))
        for _ in range(4):
            self.assertRunning(self.eplati("GetConsents"))
        ids = [request.header("X-Request-ID") for request in self.server.received]
        self.assertEqual(len(ids), 4)
        self.assertEqual(len(set(ids)), 4)
        for request_id in ids:
            self.assertRegex(request_id, UUID4)

    def test_checks_before_anything_is_sent(self):
        ACCOUNTS = ["-method", "GetAccounts"]
        cases = [
            (["-o", "out.xml", *CREDENTIALS], "Method argument missing"),
            (["-method", "getaccounts", "-o", "out.xml", *CREDENTIALS], "Method not supported"),
            ([*ACCOUNTS, *CREDENTIALS], "Output argument missing"),
            ([*ACCOUNTS, *CREDENTIALS, "-o"], "Output file path is missing"),
            (["-method", "GetTransactions", "-o", "out.xml", *CREDENTIALS,
              "-merDateFrom", "a", "-merDateTo", "b"], "Missing input argument: bookingStatus"),
            (["-method", "GetTransactions", "-o", "out.xml", *CREDENTIALS,
              "-bookingStatus", "booked", "-merDateFrom", "a"], "Missing input argument: merDateTo"),
            (["-method", "GetBankStatements", "-o", "out.xml", "-password", "p",
              "-companyId", "c", "-softwareId", "s", "-merDateTo", "b"],
             "Missing input argument: username"),
            ([*ACCOUNTS, "-o", "out.xml", "-Username", "u", "-password", "p", "-companyId", "c",
              "-softwareId", "s"], "Missing input argument: username"),
            ([*ACCOUNTS, "-o", "out.xml", "-username", "u", "-password", "p", "-companyId", "c",
              "-softwareId"], "Missing input argument: softwareId"),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                self.assertRunning(self.run_bridge(EPLATI, *args), line)
        self.assertEqual(self.server.received, [])
        self.assertEqual(os.listdir(self.tmp), [])

    def test_bank_data_comes_first_in_the_registry(self):
        self.server.route("/api/v1/getaccounts", json_reply({"a": 1}))
        result = self.run_bridge("-api_eracun", "-method", "GetAccounts", "-o", "out.xml",
                                 *CREDENTIALS, EPLATI)
        self.assertRunning(result)
        self.assertEqual(self.server.received[0].path, "/api/v1/getaccounts")


class StatusAndOutcomeTest(EplatiTestCase):
    def setUp(self):
        super().setUp()
        self.write("out.xml", "old content")

    def assertUnchanged(self):
        self.assertEqual(self.read("out.xml"), b"old content")

    def test_status_rule(self):
        for status in (200, 201, 202, 203, 204, 299, 400, 500):
            with self.subTest(status=status):
                self.write("out.xml", "old content")
                self.server.route("/api/v1/getaccounts", json_reply({"a": 1}, status))
                result = self.eplati("GetAccounts")
                if 200 <= status <= 203:
                    self.assertRunning(result)
                    self.assertEqual(self.read("out.xml"), DECLARATION +
                                     b'<getaccounts type="dict">\r\n'
                                     b'  <a type="int">1</a>\r\n</getaccounts>\r\n')
                else:
                    self.assertRunning(result, f"Request failed with status: {status}")
                    self.assertUnchanged()

    def test_a_lone_informational_status_is_no_answer(self):
        # 199 is informational in HTTP/1.1: the client keeps waiting for the
        # final answer, and what follows here is no HTTP at all.
        def informational_only(handler, received):
            handler.wfile.write(b'HTTP/1.1 199 Odd\r\nContent-Length: 7\r\n\r\n{"a":1}')
            handler.close_connection = True
        self.server.route("/api/v1/getaccounts", informational_only)
        self.assertGeneralFailure(self.eplati("GetAccounts"), EPLATI)
        self.assertUnchanged()

    def test_answers_that_give_no_document_leave_the_file_alone(self):
        cases = [
            (Reply(200, b""), "Response could not be parsed to JSON"),
            (Reply(200, b"<html>busy</html>"), "Response could not be parsed to JSON"),
            (Reply(200, b'{"a": 1} trailing'), "Response could not be parsed to JSON"),
            (Reply(200, b'{"a": "\xc3("}'), "Response could not be parsed to JSON"),
            (Reply(200, b"null"), "Request completed with no data"),
            (Reply(200, b' null\n'), "Request completed with no data"),
            (Reply(200, br'{"a": "bell\u0007"}'), "Response could not be parsed to XML"),
            (Reply(200, br'{"a": "\u0000"}'), "Response could not be parsed to XML"),
            (Reply(200, br'{"a": ["\uffff"]}'), "Response could not be parsed to XML"),
            (Reply(200, br'{"a": "lone \udc00"}'), "Response could not be parsed to XML"),
            (Reply(200, br'{"bad\u001bname": 1}'), "Response could not be parsed to XML"),
        ]
        for reply, line in cases:
            with self.subTest(body=reply.body):
                self.server.route("/api/v1/gettransactions", reply)
                result = self.eplati("GetTransactions", "-bookingStatus", "booked",
                                     "-merDateFrom", "a", "-merDateTo", "b")
                self.assertRunning(result, line)
                self.assertUnchanged()

    def test_a_number_is_exactly_what_json_allows(self):
        # Runs of number characters after a number beyond the double range
        # are no number, and an answer holding one is not JSON.
        large = "1" + "0" * 399
        refused = ["[1e999e5, 1e999.5.5, " + large + "-+-]", "[1e999e5]", "[1e999.5.5]",
                   "[" + large + "-+-]", '{"n": 1.5.5}', "[01]", "[1.]", "[-]", "[+1]",
                   "[.5]", "[1e5e5]", "[1e+]", "1e999 5"]
        for body in refused:
            with self.subTest(body=body[:40]):
                self.write("out.xml", "old content")
                self.server.route("/api/v1/getaccounts", Reply(200, body.encode()))
                self.assertRunning(self.eplati("GetAccounts"),
                                   "Response could not be parsed to JSON")
                self.assertUnchanged()
        # Well-formed, they keep their text however far past the double range.
        self.server.route("/api/v1/getaccounts",
                          Reply(200, ("[1e999, " + large + ", -0.5E-99999, 1E+400]").encode()))
        self.assertRunning(self.eplati("GetAccounts"))
        self.assertEqual(self.read("out.xml"), DECLARATION + (
            '<getaccounts type="list">\r\n'
            '  <item type="float">1e999</item>\r\n'
            f'  <item type="int">{large}</item>\r\n'
            '  <item type="float">-0.5E-99999</item>\r\n'
            '  <item type="float">1E+400</item>\r\n'
            '</getaccounts>\r\n').encode())

    def test_declared_charset_decodes_the_answer(self):
        self.server.route("/api/v1/getaccounts", Reply(
            200, '{"naziv": "Štedni račun"}'.encode("cp1250"),
            {"Content-Type": "application/json; charset=windows-1250"}))
        self.assertRunning(self.eplati("GetAccounts"))
        root = ET.fromstring(self.read("out.xml"))
        self.assertEqual(root.find("naziv").text, "Štedni račun")

    def test_output_that_cannot_be_written(self):
        # Known before the request: nothing is sent, and the outcome line
        # that callers act on tells it, with the reason on stderr.
        self.server.route("/api/v1/getaccounts", json_reply({"a": 1}))
        os.mkdir(self.path("folder"))
        for out in (self.path("missing", "out.xml"), self.path("folder")):
            with self.subTest(out=out):
                result = self.eplati("GetAccounts", out=out)
                self.assertRunning(result, "Response could not be written to output file")
                self.assertIn(f"cannot write '{out}'", result.stderr.decode())
                self.assertEqual(self.server.received, [])

    def test_unreachable_service_takes_the_general_failure_path(self):
        from harness import unused_port
        env = self.env(ACCBRIDGE_EPLATI_ORIGIN=f"https://localhost:{unused_port()}")
        result = self.run_bridge(EPLATI, "-method", "GetAccounts", "-o", "out.xml",
                                 *CREDENTIALS, env=env)
        self.assertGeneralFailure(result, EPLATI)
        self.assertUnchanged()


class XmlDocumentTest(EplatiTestCase):
    def test_exact_document(self):
        self.server.route("/api/v1/getconsents", json_reply(
            {"consents": [{"id": "c1", "valid": True, "until": None, "accounts": []}],
             "count": 1}))
        self.assertRunning(self.eplati("GetConsents"))
        self.assertEqual(self.read("out.xml"), DECLARATION + (
            '<getconsents type="dict">\r\n'
            '  <consents type="list">\r\n'
            '    <item type="dict">\r\n'
            '      <id type="str">c1</id>\r\n'
            '      <valid type="bool">true</valid>\r\n'
            '      <until type="null"/>\r\n'
            '      <accounts type="list"/>\r\n'
            '    </item>\r\n'
            '  </consents>\r\n'
            '  <count type="int">1</count>\r\n'
            '</getconsents>\r\n').encode())

    def test_document_reads_back_as_the_json(self):
        answers = {
            "gettransactions": r'''{
              "transactions": [
                {"transactionId": "T-1", "amount": {"amount": "-1234.50", "currency": "EUR"},
                 "value": 1.25e-3, "big": 123456789012345678901234567890, "neg": -0,
                 "booked": true, "reversed": false, "note": null,
                 "remittance": "Ra\u010dun <12> & \"R&D\" 'x' ]]>",
                 "lines": "first\r\nsecond\nthird\rfourth\ttab  spaced ",
                 "emoji": "\ud83d\ude00 \u20ac \u00a0"},
                {"transactionId": "T-2", "tags": [[], {}, [1, [2.0, [null]]]], "empty": ""}
              ],
              "": "empty name", "1st": "digit", "a b": "space", "a:b": "colon",
              "\u20ac": "euro", "iznos\u010c": "croatian", "key": "k", "item": "i",
              "dup": 1, "dup": 2, "xmlThing": "x", "_ok.name-1": "ok"
            }''',
            "getaccounts": r'[{"iban": "HR1210010051863000160"}, "text", 5, null, [], {}]',
            "getconsenturl": r'"https://bank.example/consent?x=1&y=<2>"',
        }
        for path, text in answers.items():
            with self.subTest(path=path):
                self.server.route(f"/api/v1/{path}", Reply(200, text.encode(),
                                                           {"Content-Type": "application/json"}))
                method = {"gettransactions": "GetTransactions", "getaccounts": "GetAccounts",
                          "getconsenturl": "GetConsentURL"}[path]
                result = self.eplati(method, "-bookingStatus", "b", "-merDateFrom", "f",
                                     "-merDateTo", "t", out=f"{path}.xml")
                self.assertRunning(result)
                data = self.read(f"{path}.xml")
                self.assertTrue(data.startswith(DECLARATION))
                self.assertNotIn(b"\r\r", data)
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                for line in data.split(b"\r\n")[1:-1]:
                    self.assertRegex(line, rb"^(  )*<[^<]*(<[^<]*)?$")
                root = ET.fromstring(data)
                self.assertEqual(root.tag, path)
                self.assertEqual(typed_xml(root), typed_json(text))


class LargeAnswerTest(EplatiTestCase):
    """Answers are written as XML while they arrive, beside the output, which
    they replace only once the whole answer is known to convert."""

    ITEMS = 40_000  # some 3 MB of JSON: more than is ever kept in memory

    def answer(self, last):
        items = ",".join(f'{{"iban": "HR{n:019d}", "balance": {n}.50, "note": "r{n}"}}'
                         for n in range(self.ITEMS))
        return ('{"accounts": [' + items + "," + last + "]}").encode()

    def test_a_large_answer_becomes_the_same_document(self):
        text = self.answer('{"iban": "last"}')
        self.server.route("/api/v1/getaccounts", Reply(200, text, {}))
        self.assertRunning(self.eplati("GetAccounts"))
        data = self.read("out.xml")
        self.assertTrue(data.startswith(DECLARATION))
        self.assertEqual(typed_xml(ET.fromstring(data)), typed_json(text.decode()))
        self.assertEqual(os.listdir(self.tmp), ["out.xml"])

    def test_a_failure_at_the_end_leaves_the_output_as_it_was(self):
        cases = [
            (Reply(200, self.answer(r'"bell\u0007"'), {}), "Response could not be parsed to XML"),
            (Reply(200, self.answer('"unclosed'), {}), "Response could not be parsed to JSON"),
            (Reply(200, self.answer("1") + b" trailing", {}),
             "Response could not be parsed to JSON"),
        ]
        for reply, line in cases:
            with self.subTest(line=line, end=reply.body[-12:]):
                self.write("out.xml", "old content")
                self.server.route("/api/v1/getaccounts", reply)
                self.assertRunning(self.eplati("GetAccounts"), line)
                self.assertEqual(self.read("out.xml"), b"old content")
                self.assertEqual(os.listdir(self.tmp), ["out.xml"])

    def test_a_connection_cut_mid_answer_leaves_the_output_as_it_was(self):
        self.write("out.xml", "old content")
        self.server.route("/api/v1/getaccounts", cut_short(self.answer("1")[:2_000_000],
                                                           promised=3_000_000))
        self.assertGeneralFailure(self.eplati("GetAccounts"), EPLATI)
        self.assertEqual(self.read("out.xml"), b"old content")
        self.assertEqual(os.listdir(self.tmp), ["out.xml"])


if __name__ == "__main__":
    unittest.main()
