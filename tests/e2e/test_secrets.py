"""No secret leaves a run by a side door: every general-failure path this
program can reach is taken with a recognisable password and credentials,
and neither standard output nor standard error, nor any file left behind,
may show them or the request body."""

import os
import socket
import threading
import unittest

from harness import E2ETestCase, HttpsServer, Reply, certificates, cut_short, unused_port

ERACUN = "-api_eracun"
EPLATI = "-api_eplati"
VELMORA = "-api_velmora"
PARSER = "-api_parser"
UPDATES = "/velmora_update/api/v1"
# Recognisable in every form a diagnostic could take: whole, JSON-escaped
# (the letters outside ASCII), or cut short (the ASCII core).
PASSWORD = "Pw-7f3Qz-čćž-TAJNA"
MARKERS = ["7f3Qz", "TAJNA", "USR-91x", "CID-44q", "SWID-27k", "DOC-63m", "ACC-85w", "VER-38d",
           "OIB-52r"]
ERACUN_CREDENTIALS = ["-Username", "USR-91x", "-Password", PASSWORD, "-CompanyId", "CID-44q",
                      "-SoftwareId", "SWID-27k"]
EPLATI_CREDENTIALS = ["-username", "USR-91x", "-password", PASSWORD, "-companyId", "CID-44q",
                      "-softwareId", "SWID-27k", "-debtorAccount", "ACC-85w"]
STATEMENT_DATES = ["-merDateFrom", "2024-01-01", "-merDateTo", "2024-01-31"]
JSON_TYPE = {"Content-Type": "application/json; charset=utf-8"}

# Paths on which Send has sent its document, and ends with a line that says so.
SENT_WITHOUT_RESULT = {"body cut short: Send", "200 not JSON: Send"}


def eracun(method, output="out.txt", *extra):
    return [ERACUN, "-method", method, "-o", output, *ERACUN_CREDENTIALS, *extra]


def eplati(method, output="out.xml", *extra):
    return [EPLATI, "-method", method, "-o", output, *EPLATI_CREDENTIALS, *extra]


def velmora(method, output="out.bin"):
    extra = ["-version", "VER-38d", "-oib", "OIB-52r"] if method == "status" else []
    return [VELMORA, "-method", method, "-o", output, *extra]


class SecretsTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        certs = certificates()
        cls.untrusted = HttpsServer(certs.untrusted_cert, certs.untrusted_key)
        cls.wrong_host = HttpsServer(certs.wrong_host_cert, certs.wrong_host_key)
        cls.expired = HttpsServer(certs.expired_cert, certs.expired_key)

    @classmethod
    def tearDownClass(cls):
        for server in (cls.untrusted, cls.wrong_host, cls.expired):
            server.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.release = threading.Event()
        self.addCleanup(self.release.set)
        self.write("Dokument.xml", "<Invoice>DOC-63m</Invoice>\n")
        self.write("afile", "not a folder")

    def stall(self, handler, received):
        self.release.wait(60)
        handler.close_connection = True

    def failure_paths(self):
        """(label, arguments, environment overrides) of every general-failure
        path: the exchange cannot be made, the answer cannot be used where
        nothing catches that, or the output cannot be written."""
        refused = f"https://localhost:{unused_port()}"

        def everywhere(origin):
            return {"ACCBRIDGE_ERACUN_ORIGIN": origin, "ACCBRIDGE_EPLATI_ORIGIN": origin,
                    "ACCBRIDGE_VELMORA_ORIGIN": origin}

        proxy = f"http://proxyuser:{PASSWORD}@127.0.0.1:{unused_port()}"
        exchange_faults = [
            ("connection refused", everywhere(refused)),
            ("untrusted CA", everywhere(self.untrusted.origin)),
            ("wrong host name", everywhere(self.wrong_host.origin)),
            ("expired certificate", everywhere(self.expired.origin)),
            ("proxy with credentials refuses", {"https_proxy": proxy, "HTTPS_PROXY": proxy}),
            ("body cut short", {"route": cut_short(b"partial", promised=1000)}),
        ]
        # A stall takes seconds to detect: once per service.
        stall = {"ACCBRIDGE_STALL_TIMEOUT": "2", "route": self.stall}
        paths = [
            ("stall: Receive", eracun("Receive", "out.txt", "-ElectronicId", "9"), stall),
            ("stall: GetAccounts", eplati("GetAccounts"), stall),
            ("stall: status", velmora("status"), stall),
        ]
        for label, env in exchange_faults:
            paths += [
                (f"{label}: Receive", eracun("Receive", "out.txt", "-ElectronicId", "9"), env),
                (f"{label}: Send", eracun("Send", "out.txt", "-file", "Dokument.xml"), env),
                (f"{label}: Ping", [ERACUN, "-method", "Ping", "-o", "out.txt"], env),
                (f"{label}: GetTransactions",
                 eplati("GetTransactions", "out.xml", "-bookingStatus", "booked",
                        *STATEMENT_DATES), env),
                (f"{label}: GetBankStatements",
                 eplati("GetBankStatements", "stm", *STATEMENT_DATES), env),
                (f"{label}: status", velmora("status"), env),
                (f"{label}: downloadVersion", velmora("downloadVersion"), env),
            ]
        not_json = {"route": Reply(200, b"<html>not JSON</html>", JSON_TYPE)}
        for method in ("QueryInbox", "QueryOutbox", "FiscalizationStatusSender", "Send"):
            extra = {"FiscalizationStatusSender": ["-ElectronicId", "5"],
                     "Send": ["-file", "Dokument.xml"]}.get(method, [])
            paths.append((f"200 not JSON: {method}", eracun(method, "out.csv", *extra), not_json))
        unwritable = os.path.join("afile", "out")
        text = {"route": Reply(200, b"answer text")}
        paths += [
            ("unwritable output: Receive",
             eracun("Receive", unwritable, "-ElectronicId", "9"), text),
            ("unwritable output: CheckIdentifier",
             eracun("CheckIdentifier", unwritable, "-IdentifierType", "0",
                    "-IdentifierValue", "1"), text),
            ("unwritable output: QueryInbox", eracun("QueryInbox", unwritable),
             {"route": Reply(200, b"[]", JSON_TYPE)}),
            ("NotifyImport without an id", eracun("NotifyImport"), {}),
            ("statement folder cannot be made",
             eplati("GetBankStatements", unwritable, *STATEMENT_DATES),
             {"route": Reply(200, b"[]", JSON_TYPE)}),
            ("statements listed as null",
             eplati("GetBankStatements", "stm", *STATEMENT_DATES),
             {"route": Reply(200, b"null", JSON_TYPE)}),
            ("unwritable output: status", velmora("status", unwritable), text),
            ("unwritable output: downloadVersion", velmora("downloadVersion", unwritable), text),
            ("version information without its members", velmora("informationVersion"),
             {"route": Reply(200, b'{"type": "full"}', JSON_TYPE)}),
            # The parser reads no password, but one on its command line must
            # not come back either.
            ("parser result cannot be written",
             [PARSER, "-method", "ParseEracun", "-o", unwritable, "-i", "Dokument.xml",
              "-dir", "pout", "-Password", PASSWORD], {}),
            ("parser folder result cannot be written",
             [PARSER, "-method", "ParseFolder", "-o", unwritable, "-i", "missing",
              "-dir", "pout", "-password", PASSWORD], {}),
        ]
        return paths

    def assertNoSecret(self, data, where):
        text = data.decode("utf-8", errors="replace")
        for marker in MARKERS:
            self.assertNotIn(marker, text, f"{where} shows {marker}")
        self.assertNotIn("proxyuser", text, f"{where} shows the proxy's credentials")

    def test_no_general_failure_shows_a_secret(self):
        """Every failure path, and Send's endings once its document went out."""
        paths = self.failure_paths()
        self.assertGreaterEqual(len(paths), 50)
        for label, args, overrides in paths:
            with self.subTest(path=label):
                self.server.reset()
                overrides = dict(overrides)
                route = overrides.pop("route", None)
                if route is not None:
                    for path in ("/apis/v2/receive", "/apis/v2/send", "/apis/v2/ping",
                                 "/apis/v2/queryinbox", "/apis/v2/queryoutbox",
                                 "/api/fiscalization/StatusOutbox", "/api/mps/check",
                                 "/api/v1/getaccounts", "/api/v1/gettransactions",
                                 "/api/v1/getbankstatements",
                                 f"{UPDATES}/status", f"{UPDATES}/downloadversion",
                                 f"{UPDATES}/informationversion"):
                        self.server.route(path, route)
                result = self.run_bridge(*args, env=self.env(**overrides), timeout=90)
                if label in SENT_WITHOUT_RESULT:
                    # The document went out: Send says so on a line of its own.
                    self.assertEqual(result.returncode, 0)
                    self.assertTrue(result.stdout.startswith(
                        f"Running {args[0]} \r\nDocument ".encode()), result.stdout)
                else:
                    self.assertGeneralFailure(result, args[0])
                self.assertNoSecret(result.stdout, "standard output")
                self.assertNoSecret(result.stderr, "the diagnostic")
                for request in self.server.received:
                    if request.body:
                        self.assertNotIn(request.body.decode("utf-8", errors="replace"),
                                         result.stderr.decode("utf-8", errors="replace"))
                for folder, _, files in os.walk(self.tmp):
                    for name in files:
                        if name == "Dokument.xml":
                            continue
                        with open(os.path.join(folder, name), "rb") as f:
                            self.assertNoSecret(f.read(), f"the file {name}")

    def test_malformed_proxy_settings_are_refused_without_being_shown(self):
        port = unused_port()
        refused = f"https://localhost:{port}"
        settings = {
            "@ in the password": f"http://proxyuser:Pw-7f3Qz@TAJNA@127.0.0.1:{port}",
            "/ in the password": f"http://proxyuser:Pw-7f3Qz/TAJNA@127.0.0.1:{port}",
            "# in the password": f"http://proxyuser:Pw-7f3Qz#TAJNA@127.0.0.1:{port}",
            "space in the password": f"http://proxyuser:Pw-7f3Qz TAJNA@127.0.0.1:{port}",
            "unsupported scheme": f"gopher://proxyuser:Pw-7f3Qz-TAJNA@127.0.0.1:{port}",
            "port out of range": "http://proxyuser:Pw-7f3Qz-TAJNA@127.0.0.1:99999",
            "port not a number": "http://proxyuser:Pw-7f3Qz-TAJNA@127.0.0.1:x1",
        }
        runs = [eracun("Receive", "out.txt", "-ElectronicId", "9"),
                eplati("GetBankStatements", "stm", *STATEMENT_DATES), velmora("downloadVersion")]
        for label, setting in settings.items():
            for variable in ("https_proxy", "HTTPS_PROXY", "all_proxy"):
                for args in runs:
                    with self.subTest(setting=label, variable=variable, service=args[0]):
                        result = self.run_bridge(*args, env=self.env(**{variable: setting}))
                        self.assertGeneralFailure(result, args[0])
                        # Windows names variables without regard to case.
                        self.assertIn(variable.lower(), result.stderr.decode().lower())
                        self.assertNoSecret(result.stdout, "standard output")
                        self.assertNoSecret(result.stderr, "the diagnostic")
        self.assertEqual(self.server.received, [])
        # A well-formed address with credentials, at an origin and at a
        # proxy, is shown without them when the connection fails.
        with_credentials = {
            "origin": {"ACCBRIDGE_ERACUN_ORIGIN":
                       f"https://proxyuser:Pw-7f3Qz-TAJNA@localhost:{port}"},
            "proxy": {"https_proxy": f"http://proxyuser:Pw-7f3Qz-TAJNA@127.0.0.1:{port}"},
        }
        for label, overrides in with_credentials.items():
            with self.subTest(refused=label):
                result = self.run_bridge(*runs[0], env=self.env(**overrides))
                self.assertGeneralFailure(result, ERACUN)
                self.assertIn(f"127.0.0.1:{port}" if label == "proxy" else refused,
                              result.stderr.decode())
                self.assertNoSecret(result.stderr, "the diagnostic")

    def test_outcome_lines_show_names_never_values(self):
        self.server.route("/api/v1/getaccounts", Reply(401, b'{"error": "bad password"}'))
        runs = [
            (eplati("GetAccounts"), "Request failed with status: 401"),
            ([EPLATI, "-method", "GetAccounts", "-o", "out.xml", "-username", "USR-91x",
              "-password", PASSWORD], "Missing input argument: companyId"),
            ([ERACUN, "-method", "Receive", "-o", "out.txt", *ERACUN_CREDENTIALS],
             "Missing input argument: ElectronicId"),
        ]
        for args, line in runs:
            with self.subTest(line=line):
                result = self.run_bridge(*args)
                self.assertOutcome(result, f"Running {args[0]} ", line)
                self.assertNoSecret(result.stderr, "standard error")


if __name__ == "__main__":
    unittest.main()
