"""Standard error on Windows, under wine: to a pipe (as the calling
application reads it) the exact UTF-8 bytes; on a console the characters
themselves, written as wide text, so that a Croatian console (code page 852)
shows a Croatian path as it is, where the UTF-8 bytes would be read as
852's characters. The console is a pseudo console that the test build's
helper makes and reads back (tests/windows/console_screen.cpp)."""

import os
import re
import subprocess
import unittest

from harness import E2ETestCase, binary_command, running_under_emulator
from parser_support import PARSER, native_path

HELPER = os.path.join(os.path.dirname(os.environ.get("ACCBRIDGE_TEST_BINARY", "")),
                      "accbridge_console_screen.exe")
# A folder that does not exist: the run fails, naming it on stderr.
MISSING = "nema čćđšž ČĆĐŠŽ"
DIAGNOSTIC = re.compile(r"^accbridge: error: cannot write '" + re.escape(MISSING + "\\o.txt") +
                        r"': cannot create '" + re.escape(MISSING + "\\") +
                        r"~accbridge-[0-9a-f]{16}\.part': \S.*$")

needs_helper = unittest.skipUnless(running_under_emulator() and os.path.exists(HELPER),
                                   "needs the Windows test build and its helper under wine")


@needs_helper
class ConsoleTest(E2ETestCase):
    ARGUMENTS = [PARSER, "-method", "ParseEracun", "-i", "racun.xml", "-dir", "out", "-o",
                 MISSING + "\\o.txt"]

    def on_console(self, code_page):
        """The rows the console shows after the run, and its exit status."""
        command = binary_command()[:-1] + [HELPER, "screen.txt", str(code_page),
                                           native_path(binary_command()[-1])] + self.ARGUMENTS
        completed = subprocess.run(command, capture_output=True, env=self.env(), cwd=self.tmp,
                                   timeout=120)
        self.assertNotEqual(completed.returncode, 125, completed.stderr.decode(errors="replace"))
        rows = [row for row in self.read("screen.txt").decode("utf-8").split("\n") if row]
        return rows, completed.returncode

    def test_a_pipe_gets_the_utf8_bytes(self):
        result = self.run_bridge(*self.ARGUMENTS)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.endswith(b"\n"), result.stderr)
        # Strict decoding: the bytes are UTF-8, the line as the console shows it.
        self.assertRegex(result.stderr.decode("utf-8").rstrip("\n"), DIAGNOSTIC)

    def test_a_console_shows_the_characters_whatever_its_code_page(self):
        for code_page in (852, 437, 65001):
            with self.subTest(code_page=code_page):
                rows, status = self.on_console(code_page)
                self.assertEqual(status, 1)
                self.assertEqual(rows[0], f"Running {PARSER}")
                # A line longer than the console is wide would be split.
                self.assertEqual(len(rows), 2, rows)
                self.assertRegex(rows[1], DIAGNOSTIC)


if __name__ == "__main__":
    unittest.main()
