"""Selection of the service, the method and the output path, and the outcome lines."""

import os
import re
import subprocess
import unittest

from harness import E2ETestCase, Reply, running_under_emulator

ERACUN = "-api_eracun"


class SelectionTest(E2ETestCase):
    def test_no_service_prints_nothing(self):
        for args in ([], ["-API_ERACUN", "-method", "Ping", "-o", "x"], ["-api_eracun2"]):
            with self.subTest(args=args):
                self.assertOutcome(self.run_bridge(*args))

    def test_selection_failures(self):
        cases = [
            ([ERACUN], "Method argument missing"),
            ([ERACUN, "-o", "out.txt"], "Method argument missing"),
            ([ERACUN, "-o", "out.txt", "-method"], "Method argument missing"),
            ([ERACUN, "-method", "ping", "-o", "out.txt"], "Method not supported"),
            ([ERACUN, "-method", "Nope"], "Method not supported"),
            ([ERACUN, "-method", "Nope", "-method", "Ping", "-o", "out.txt"], "Method not supported"),
            ([ERACUN, "-method", "Ping"], "Output argument missing"),
            ([ERACUN, "-method", "Ping", "-o"], "Output file path is missing"),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                result = self.run_bridge(*args)
                self.assertOutcome(result, f"Running {ERACUN} ", line)
        self.assertEqual(self.server.received, [])
        self.assertFalse(self.path("out.txt") in __import__("glob").glob(self.path("*")))

    def test_identifier_as_a_value_still_selects(self):
        self.server.route("/apis/v2/ping", Reply(200, b"pong"))
        result = self.run_bridge("-method", "Ping", "-o", "out.txt", "-Password", ERACUN)
        self.assertOutcome(result, f"Running {ERACUN} ")
        self.assertEqual(self.read("out.txt"), b"pong")

    def test_output_path_is_taken_unchanged(self):
        self.server.route("/apis/v2/ping", Reply(200, b"pong"))
        result = self.run_bridge(ERACUN, "-method", "Ping", "-o", "-Username")
        self.assertOutcome(result, f"Running {ERACUN} ")
        self.assertEqual(self.read("-Username"), b"pong")

    def test_missing_parameter_names_the_first_in_declared_order(self):
        result = self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", "out.txt",
                                 "-SoftwareId", "s", "-Username", "u")
        self.assertOutcome(result, f"Running {ERACUN} ", "Missing input argument: Password")
        self.assertEqual(self.server.received, [])

    def test_unreachable_server_takes_the_general_failure_path(self):
        from harness import unused_port
        env = self.env(ACCBRIDGE_ERACUN_ORIGIN=f"https://localhost:{unused_port()}")
        result = self.run_bridge(ERACUN, "-method", "Ping", "-o", "out.txt", env=env)
        self.assertGeneralFailure(result, ERACUN)
        self.assertEqual(self.read_dir(), [])

    def test_plain_http_origin_is_refused_before_any_request(self):
        env = self.env(ACCBRIDGE_ERACUN_ORIGIN=self.server.origin.replace("https", "http"))
        result = self.run_bridge(ERACUN, "-method", "Ping", "-o", "out.txt", env=env)
        self.assertGeneralFailure(result, ERACUN)
        self.assertEqual(self.server.received, [])

    def read_dir(self):
        import os
        return sorted(os.listdir(self.tmp))


@unittest.skipIf(running_under_emulator(), "the Windows build links its HTTPS client in")
class HttpsLibraryTest(E2ETestCase):
    """The HTTPS client library is loaded when the first request needs it."""

    def broken_library_env(self):
        # A file of the library's name that is no library, found first.
        folder = self.path("lib")
        os.makedirs(folder)
        with open(os.path.join(folder, "libcurl.so.4"), "wb") as f:
            f.write(b"not a shared object")
        return self.env(LD_LIBRARY_PATH=folder)

    def test_a_library_that_cannot_be_loaded_ends_the_run_with_a_clear_message(self):
        self.write("out.txt", "earlier run")
        result = self.run_bridge(ERACUN, "-method", "Ping", "-o", "out.txt",
                                 env=self.broken_library_env())
        self.assertGeneralFailure(result, ERACUN)
        self.assertIn(b"accbridge: error: the HTTPS client library libcurl.so.4 could not be "
                      b"loaded: ", result.stderr)
        self.assertEqual(self.read("out.txt"), b"earlier run")
        self.assertEqual(self.server.received, [])

    def test_the_program_names_no_tls_or_http_library_to_load_at_start(self):
        # Any of them named in the binary is loaded, with its own dependencies,
        # by every run, a parser run or one without a service included.
        binary = os.environ["ACCBRIDGE_TEST_BINARY"]
        dynamic = subprocess.run(["readelf", "--dynamic", binary], check=True,
                                 capture_output=True, text=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        self.assertIn("libexpat.so.1", needed)
        for name in needed:
            self.assertNotRegex(name, r"^lib(curl|ssl|crypto|gnutls|nghttp2)\b", needed)

    def test_runs_without_a_request_never_load_it(self):
        env = self.broken_library_env()
        self.assertOutcome(self.run_bridge(env=env))
        self.write("in.xml", '<Invoice xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:'
                   'CommonBasicComponents-2"><cbc:ID>1</cbc:ID></Invoice>')
        result = self.run_bridge("-api_parser", "-method", "ParseEracun", "-o", "r.txt",
                                 "-i", "in.xml", "-dir", "out", env=env)
        self.assertOutcome(result, "Running -api_parser ")
        self.assertEqual(self.read("r.txt"), b"OK")


# The first lines of the usage text, and each service's line: its flag, then
# its methods in their fixed order.
USAGE_START = (b"Usage: accbridge <service> -method <method> -o <output file> "
               b"[-<name> <value> ...]\r\n       accbridge --version\r\n"
               b"       accbridge --help | -h\r\n\r\nServices and their methods:\r\n")
SERVICE_LINES = [
    "  -api_eplati         GetAccounts, GetBankStatements, GetTransactions, GetConsents, "
    "GetConsentURL",
    "  -api_eracun         Ping, QueryOutbox, QueryInbox, Send, Receive, NotifyImport, "
    "CheckIdentifier, FiscalizationStatusSender",
    "  -api_velmora        ping, status, downloadVersion, informationVersion",
    "  -api_parser         ParseEracun, ParseFolder",
]


class HelpTest(E2ETestCase):
    def test_help_alone_prints_the_usage_text(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                result = self.run_bridge(flag)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                self.assertTrue(result.stdout.startswith(USAGE_START), result.stdout)
                lines = result.stdout.decode("ascii").split("\r\n")
                self.assertEqual(lines[5:9], SERVICE_LINES)
                self.assertEqual(lines[-1], "")
                self.assertIn("  -extra vat,attachments,checks", lines)
                self.assertIn("README.md", lines[-2])
                self.assertEqual(os.listdir(self.path()), [])

    def test_help_anywhere_else_changes_nothing(self):
        # Each run gives what it gave before --help existed: the flag is an
        # ordinary value or argument there.
        cases = [
            ([ERACUN, "--help"], [f"Running {ERACUN} ", "Method argument missing"]),
            ([ERACUN, "-h", "-method", "Ping"], [f"Running {ERACUN} ", "Output argument missing"]),
            (["-api_parser", "-method", "ParseEracun", "-o", "r.txt", "-i", "--help", "-dir", "-h"],
             ["Running -api_parser "]),
            (["--help", "-h"], []),
            (["-h", "x"], []),
        ]
        for args, lines in cases:
            with self.subTest(args=args):
                self.assertOutcome(self.run_bridge(*args), *lines)
        self.assertTrue(self.read("r.txt").startswith(b"error_code: 100\r\n"))


if __name__ == "__main__":
    unittest.main()
