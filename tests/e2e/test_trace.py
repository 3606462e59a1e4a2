"""The support trace (ACCBRIDGE_TRACE) and --version: what a support engineer
reads of a run, and that no secret, value or body reaches it."""

import json
import os
import re
import subprocess
import unittest

from harness import (E2ETestCase, HttpsServer, Reply, binary_command, running_under_emulator,
                     unused_port)

EPLATI = "-api_eplati"
PASSWORD = "Pw-7f3Qz-TAJNA"
LOGIN = ["-username", "USR-91x", "-password", PASSWORD, "-companyId", "CID-44q",
         "-softwareId", "SWID-27k", "-merDateFrom", "DATE-11a", "-merDateTo", "DATE-22b"]
SECRETS = ["7f3Qz", "TAJNA", "USR-91x", "CID-44q", "SWID-27k", "DATE-11a", "DATE-22b",
           "tok-55e", "proxyuser", "BODY-77", "X-Request-ID"]
HEADER = re.compile(r"=== \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ accbridge \d+\.\d+\.\d+$")
REQUEST = re.compile(r"request: (GET|POST) (\S+) \| proxy: (.+) \| tls: (\S+) \| status: (\w+)"
                     r" \| sent: (\d+) B \| received: (\d+) B \| time: \d+\.\d{3} s"
                     r" \| redirects: (\d+)( to \S+)?$")


class TraceTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.plain = HttpsServer(plain=True)

    @classmethod
    def tearDownClass(cls):
        cls.plain.close()
        super().tearDownClass()

    def statements(self, trace, *links, **env):
        self.server.route("/api/v1/getbankstatements", Reply(200, json.dumps(
            [{"format": "pdf", "downloadLink": link, "note": "BODY-77"} for link in links]).encode(),
            {"Content-Type": "application/json"}))
        return self.run_bridge(EPLATI, "-method", "GetBankStatements", "-o", "stm", *LOGIN,
                               env=self.env(ACCBRIDGE_TRACE=trace, **env))

    def blocks(self, trace):
        with open(trace, "rb") as f:
            text = f.read()
        for secret in SECRETS:
            self.assertNotIn(secret.encode(), text)
        self.assertTrue(text.endswith(b"\r\n\r\n"))
        return [block.split("\r\n") for block in text.decode().split("\r\n\r\n")[:-1]]

    def test_a_run_appends_one_block_naming_each_request(self):
        trace = self.path("support", "trace.txt")
        os.mkdir(self.path("support"))
        self.server.route("/s/1?token=tok-55e", Reply(200, b"first BODY-77"))
        self.plain.route("/moved?token=tok-55e", Reply(302, b"", {"Location": f"{self.server.origin}/s/2"}))
        self.server.route("/s/2", Reply(200, b"second"))
        result = self.statements(trace, f"{self.server.origin}/s/1?token=tok-55e",
                                 f"{self.plain.origin}/moved?token=tok-55e")
        self.assertOutcome(result, f"Running {EPLATI} ")
        (block,) = self.blocks(trace)
        self.assertRegex(block[0], HEADER)
        self.assertEqual(block[1], f"service: {EPLATI} | method: GetBankStatements")
        requests = [REQUEST.match(line) for line in block[2:5]]
        self.assertTrue(all(requests), block)
        self.assertEqual([m.group(1, 2, 3, 5, 8) for m in requests], [
            ("POST", f"{self.server.origin}/api/v1/getbankstatements", "none", "200", "0"),
            ("GET", f"{self.server.origin}/s/1", "none", "200", "0"),
            ("GET", f"{self.plain.origin}/moved", "none", "200", "1"),
        ])
        self.assertEqual(requests[2].group(9), f" to {self.server.origin}/s/2")
        self.assertRegex(requests[0].group(4), r"^TLSv1\.[23]$")
        self.assertEqual(requests[1].group(7), str(len(b"first BODY-77")))
        self.assertEqual(block[5:], ["outcome: completed | exit status 0"])

        # The next run appends its own block, here a failure through a proxy.
        self.server.route("/s/1", Reply(404, b"missing"))
        proxy = f"http://proxyuser:{PASSWORD}@127.0.0.1:{unused_port()}"
        result = self.statements(trace, f"{self.server.origin}/s/1", https_proxy=proxy)
        self.assertGeneralFailure(result, EPLATI)
        first, second = self.blocks(trace)
        self.assertEqual(first, block)
        self.assertEqual(len(second), 5, second)
        self.assertRegex(second[2], REQUEST)
        self.assertIn(f"| proxy: http://127.0.0.1:{proxy.rsplit(':', 1)[1]} from https_proxy |",
                      second[2])
        self.assertIn("| status: none |", second[2])
        self.assertTrue(second[3].startswith("request failed: POST "), second[3])
        self.assertEqual(second[4], "failure: " + result.stderr.decode().strip()
                         + " | exit status 1")

    def test_a_statement_that_fails_shows_why_and_the_outcome_line(self):
        trace = self.path("trace.txt")
        self.server.route("/s/1", Reply(404, b"missing BODY-77"))
        result = self.statements(trace, f"{self.server.origin}/s/1?token=tok-55e")
        self.assertOutcome(result, f"Running {EPLATI} ", "File download failed for: 1")
        (block,) = self.blocks(trace)
        self.assertEqual(REQUEST.match(block[3]).group(2, 5),
                         (f"{self.server.origin}/s/1", "404"))
        self.assertEqual(block[4:], ["outcome: File download failed for: 1 | exit status 0"])

    def test_a_trace_that_cannot_be_written_changes_nothing(self):
        self.server.route("/s/1", Reply(200, b"statement"))
        link = f"{self.server.origin}/s/1"
        os.mkdir(self.path("a folder"))
        self.write("a file", "x")
        reference = self.statements(self.path("missing", "trace.txt"), link)
        self.assertOutcome(reference, f"Running {EPLATI} ")
        for trace in (self.path("a folder"), self.path("a file", "trace.txt"), ""):
            with self.subTest(trace=trace):
                result = self.statements(trace, link)
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (reference.stdout, reference.stderr, reference.returncode))
                self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"statement")
        self.assertEqual(sorted(os.listdir(self.tmp)), ["a file", "a folder", "stm"])
        self.assertEqual(os.listdir(self.path("a folder")), [])

    def test_runs_that_end_together_append_whole_blocks(self):
        # Blocks of several kilobytes, more than one buffer of the C
        # runtime's streams, from runs started at once: each lands whole, one
        # after another, however the runs' ends overlap.
        links = [f"{self.server.origin}/s/{i}" for i in range(30)]
        for i in range(30):
            self.server.route(f"/s/{i}", Reply(200, b"statement"))
        self.server.route("/api/v1/getbankstatements", Reply(200, json.dumps(
            [{"format": "pdf", "downloadLink": link} for link in links]).encode(),
            {"Content-Type": "application/json"}))
        trace = self.path("trace.txt")
        runs = [subprocess.Popen(
            binary_command() + [EPLATI, "-method", "GetBankStatements", "-o", f"stm{n}", *LOGIN],
            cwd=self.tmp, env=self.env(ACCBRIDGE_TRACE=trace), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL) for n in range(6)]
        self.assertEqual([run.wait(timeout=300) for run in runs], [0] * 6)
        blocks = self.blocks(trace)
        self.assertEqual(len(blocks), 6)
        for block in blocks:
            self.assertRegex(block[0], HEADER)
            self.assertEqual(len(block), 34, block)
            self.assertTrue(all(REQUEST.match(line) for line in block[2:33]), block)
            self.assertEqual(block[33], "outcome: completed | exit status 0")


class VersionTest(E2ETestCase):
    def test_version_lines_without_a_service_flag(self):
        result = self.run_bridge("--version")
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.decode("ascii").split("\r\n")
        self.assertEqual(lines[-1], "")
        self.assertEqual(len(lines), 5, lines)
        self.assertRegex(lines[0], r"^accbridge \d+\.\d+\.\d+$")
        self.assertRegex(lines[1], r"^libcurl \d+\.\d+\.\d+")
        self.assertRegex(lines[2], r"^TLS Schannel" if running_under_emulator()
                         else r"^TLS OpenSSL/\d")
        self.assertRegex(lines[3], r"^expat \d+\.\d+\.\d+$")

    def test_a_service_flag_makes_version_an_ordinary_argument(self):
        for service in ("-api_eplati", "-api_parser"):
            with self.subTest(service=service):
                self.assertOutcome(self.run_bridge(service, "--version"),
                                   f"Running {service} ", "Method argument missing")


if __name__ == "__main__":
    unittest.main()
