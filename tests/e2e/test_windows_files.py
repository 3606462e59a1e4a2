"""Outputs on Windows, under wine: a result file that another program holds
open for a moment (an antivirus scanner, a search indexer, the calling
application still reading the last result) is written once it is let go; one
held for longer fails with the old content whole and nothing left beside it;
and an output path longer than the old 260-character limit is written."""

import glob
import os
import subprocess
import unittest

from harness import E2ETestCase, Reply, binary_command, running_under_emulator
from parser_support import PARSER, invoice

ERACUN = "-api_eracun"
CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
# Built beside accbridge.exe by the Windows test build.
HOLDER = os.path.join(os.path.dirname(os.environ.get("ACCBRIDGE_TEST_BINARY", "")),
                      "accbridge_hold_file.exe")


@unittest.skipUnless(running_under_emulator() and os.path.exists(HOLDER),
                     "needs the Windows test build and its helper under wine")
class HeldOutputTest(E2ETestCase):
    def hold(self, name, milliseconds):
        """Starts holding the file without sharing; returns once it is held."""
        holder = subprocess.Popen(binary_command()[:-1] + [HOLDER, name, str(milliseconds)],
                                  cwd=self.tmp, env=self.env(), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stderr.close)
        self.addCleanup(holder.stdout.close)
        if holder.stdout.readline().strip() != b"held":
            self.fail("the file could not be held: " + holder.stderr.read().decode())
        return holder

    def parse(self):
        source = self.write("racun.xml", invoice("7", [("1", "Šal")]))
        return self.run_bridge(PARSER, "-method", "ParseEracun", "-o", "res.txt", "-i", source,
                               "-dir", "out")

    def receive(self):
        self.server.route("/apis/v2/receive", Reply(200, b"new answer"))
        return self.run_bridge(ERACUN, "-method", "Receive", "-o", "res.txt", *CREDENTIALS,
                               "-ElectronicId", "9")

    def query_inbox(self):
        # Not the list the method converts: written as the response text,
        # which is staged beside the output and moved over it.
        self.server.route("/apis/v2/queryinbox", Reply(200, b'{"Message": "none"}', {
            "Content-Type": "application/json"}))
        return self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", "res.txt", *CREDENTIALS)

    # (output, its run, what it writes when it succeeds)
    CASES = [
        ("the parser's result file, written in place", parse, f"Running {PARSER} \r\n", b"OK"),
        ("the default output: the response text, staged and moved over it", receive,
         f"Running {ERACUN} \r\n", b"new answer"),
        ("an answer staged beside the output and moved over it", query_inbox,
         f"Running {ERACUN} \r\n", b'{"Message": "none"}'),
    ]

    def leftovers(self):
        return glob.glob(self.path("~accbridge-*"))

    def test_an_output_held_for_a_moment_is_written_once_let_go(self):
        for name, run, running, written in self.CASES:
            with self.subTest(name):
                self.write("res.txt", "old content")
                holder = self.hold("res.txt", 1500)
                result = run(self)
                holder.wait()
                self.assertOutcome(result, running.rstrip("\r\n"))
                self.assertEqual(self.read("res.txt"), written)
                self.assertEqual(self.leftovers(), [])

    def test_an_output_held_too_long_keeps_its_content_and_nothing_is_left(self):
        for name, run, running, _ in self.CASES:
            with self.subTest(name):
                self.write("res.txt", "old content")
                holder = self.hold("res.txt", 15000)
                result = run(self)
                holder.wait()
                self.assertEqual(result.stdout, running.encode("ascii"))
                self.assertEqual(result.returncode, 1)
                diagnostic = result.stderr.decode("utf-8")
                self.assertRegex(diagnostic, r"^accbridge: error: cannot [a-z ]+ 'res\.txt': ")
                # The system's own words, not the C runtime's errno text.
                self.assertNotIn("Permission denied", diagnostic)
                self.assertEqual(self.read("res.txt"), b"old content")
                self.assertEqual(self.leftovers(), [])


@unittest.skipUnless(running_under_emulator(), "the 260-character limit is Windows' own")
class LongPathTest(E2ETestCase):
    """The Windows test build refuses, as Windows does, a path of 260
    characters or more without the extended-length prefix."""

    def long_folder(self):
        # Folders of 60 characters each, so that no single name is too long.
        return os.path.join(*["d" * 59 + str(step) for step in range(4)])

    def test_an_output_path_of_300_characters_is_written(self):
        folder = self.long_folder()
        os.makedirs(self.path(folder))
        output = os.path.join(folder, "o" * 40 + ".txt")
        self.assertGreater(len(self.path(output)), 300)
        self.server.route("/apis/v2/queryinbox", Reply(200, b'{"Message": "none"}', {
            "Content-Type": "application/json"}))
        result = self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", output, *CREDENTIALS)
        self.assertOutcome(result, f"Running {ERACUN} ")
        self.assertEqual(self.read(output), b'{"Message": "none"}')
        self.assertEqual(glob.glob(self.path(folder, "~accbridge-*")), [])

    def test_the_parser_creates_and_fills_a_folder_of_300_characters(self):
        source = self.write("racun.xml", invoice("7", [("1", "Šal")]))
        folder = os.path.join(self.long_folder(), "o" * 20)
        self.assertGreater(len(self.path(folder, "header.csv")), 300)
        result = self.run_bridge(PARSER, "-method", "ParseEracun", "-o", "res.txt", "-i", source,
                                 "-dir", folder)
        self.assertOutcome(result, f"Running {PARSER} ")
        self.assertEqual(self.read("res.txt"), b"OK")
        self.assertEqual(sorted(os.listdir(self.path(folder))), ["body.csv", "header.csv"])


if __name__ == "__main__":
    unittest.main()
