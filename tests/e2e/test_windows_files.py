"""Outputs on Windows, under wine: a result file that another program holds
open for a moment (an antivirus scanner, a search indexer, the calling
application still reading the last result) is written once it is let go; one
held for longer fails with the old content whole and nothing left beside it,
and a Send whose output is held sends nothing; a refusal that lasts fails at
once; an output that may be written but not deleted is rewritten in place;
a replaced output keeps its attributes; NUL is written as the device it is;
ParseFolder empties an output folder that holds held, pending or read-only
entries, and still finds the input inside the output where the system cannot
resolve a path; and an output path longer than the old 260-character limit
is written, or refused before the request as a shorter one would be."""

import errno
import glob
import os
import shutil
import subprocess
import time
import unittest

from harness import E2ETestCase, Reply, binary_command, running_under_emulator
from parser_support import PARSER, header_csv, invoice, result_error

ERACUN = "-api_eracun"
CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
# Built beside accbridge.exe by the Windows test build.
HOLDER = os.path.join(os.path.dirname(os.environ.get("ACCBRIDGE_TEST_BINARY", "")),
                      "accbridge_hold_file.exe")


needs_holder = unittest.skipUnless(running_under_emulator() and os.path.exists(HOLDER),
                                   "needs the Windows test build and its helper under wine")


class HoldingCase(E2ETestCase):
    def hold(self, name, milliseconds, sharing=None):
        """Starts holding the file, without sharing or letting others only
        delete it ("share-delete") or only read it ("share-read"); returns
        once it is held."""
        mode = [sharing] if sharing else []
        holder = subprocess.Popen(binary_command()[:-1] + [HOLDER, name, str(milliseconds)] + mode,
                                  cwd=self.tmp, env=self.env(), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stderr.close)
        self.addCleanup(holder.stdout.close)
        if holder.stdout.readline().strip() != b"held":
            self.fail("the file could not be held: " + holder.stderr.read().decode())
        return holder


@needs_holder
class HeldOutputTest(HoldingCase):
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

    def test_send_with_an_output_another_program_holds_sends_nothing(self):
        # Replacing the output needs it let go; a spreadsheet program showing
        # the last result shares it for reading only, which is not enough.
        document = self.write("racun.xml", "<Invoice/>")
        for name, sharing in [("held without sharing", None),
                              ("held shared for reading, as a spreadsheet program does",
                               "share-read")]:
            with self.subTest(name):
                self.server.reset()
                self.server.route("/apis/v2/send", Reply(200, b'{"ElectronicId": 1}'))
                self.write("res.txt", "old content")
                holder = self.hold("res.txt", 15000, sharing)
                result = self.run_bridge(ERACUN, "-method", "Send", "-o", "res.txt",
                                         *CREDENTIALS, "-file", document)
                holder.wait()
                self.assertGeneralFailure(result, ERACUN)
                self.assertEqual(self.server.received, [])
                self.assertIn("cannot write 'res.txt': ", result.stderr.decode("utf-8"))
                self.assertIn("Another program still holds the file.",
                              result.stderr.decode("utf-8"))
                self.assertEqual(self.read("res.txt"), b"old content")
                self.assertEqual(self.leftovers(), [])


def timed(run):
    started = time.monotonic()
    result = run()
    return result, time.monotonic() - started


class FolderCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.source = invoice("a", [("1", "a")])
        self.write(os.path.join("in", "a.xml"), self.source)

    def parse_folder(self, output="out", **kwargs):
        return self.run_bridge(PARSER, "-method", "ParseFolder", "-o", "res.txt", "-i", "in",
                               "-dir", output, **kwargs)

    def assertInputUntouched(self):
        self.assertEqual(os.listdir(self.path("in")), ["a.xml"])
        self.assertEqual(self.read("in", "a.xml"), self.source.encode("utf-8"))


@needs_holder
class ParseFolderClearingTest(FolderCase, HoldingCase):
    """ParseFolder empties its output folder first; what another program
    holds there is waited for like every other output."""

    def old_file(self, name="old.txt"):
        self.write(os.path.join("out", name), "old")
        return os.path.join("out", name)

    def held_file(self):
        return self.hold(self.old_file(), 1500)

    def pending_file(self):
        # Deleting it only marks it; its folder is not empty until it is let go.
        return self.hold(self.old_file(os.path.join("sub", "old.csv")), 1500, "share-delete")

    def read_only_file(self):
        os.chmod(self.path(self.old_file()), 0o444)  # wine's read-only flag

    def read_only_folder(self):
        self.old_file(os.path.join("sub", "old.csv"))
        os.chmod(self.path("out", "sub"), 0o555)

    def test_an_output_folder_is_emptied_once_its_files_are_let_go(self):
        for name, prepare in [("a file held for a moment", self.held_file),
                              ("a file deleted while held for a moment", self.pending_file),
                              ("a read-only file", self.read_only_file),
                              ("a read-only folder", self.read_only_folder)]:
            with self.subTest(name):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                holder = prepare()
                result = self.parse_folder()
                if holder:
                    holder.wait()
                self.assertOutcome(result, f"Running {PARSER} ")
                self.assertEqual(self.read("res.txt"), b"OK")
                self.assertEqual(sorted(os.listdir(self.path("out"))), ["a", "inputFileList.txt"])
                self.assertEqual(self.read("out", "a", "header.csv"), header_csv("a"))
                self.assertInputUntouched()

    def test_a_file_never_let_go_fails_the_run_cleanly(self):
        for name, share_delete, refused in [
                ("held without sharing", False, "cannot delete 'out\\old.txt': "),
                ("deleted while held", True, "cannot delete folder 'out\\sub': ")]:
            with self.subTest(name):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                old = self.old_file(os.path.join("sub", "old.txt") if share_delete else "old.txt")
                holder = self.hold(old, 9000, "share-delete" if share_delete else None)
                result, elapsed = timed(self.parse_folder)
                holder.wait()
                self.assertOutcome(result, f"Running {PARSER} ")
                text = self.read("res.txt")
                self.assertTrue(text.startswith(result_error(
                    200, "Output error - Failed to prepare output directory 'out': " + refused)),
                    text)
                self.assertGreater(elapsed, 4.5)
                self.assertFalse(os.path.exists(self.path("out", "inputFileList.txt")))
                self.assertInputUntouched()


@unittest.skipUnless(running_under_emulator(), "needs the Windows test build under wine")
class UnknownVolumeTest(FolderCase):
    """On a volume the mount manager does not know, the system cannot name a
    folder's final path (the test build fails the call on request); the
    output folder is then compared with the input by the paths' text."""

    def env_of_unknown_volume(self):
        return self.env(ACCBRIDGE_TEST_UNKNOWN_VOLUME="1")

    def test_an_output_folder_that_holds_the_input_is_still_refused(self):
        work = "Z:" + self.tmp.replace("/", "\\")
        for output in ["in", ".", "IN", "in/../in/", "in.", "\\\\?\\" + work,
                       "\\\\?\\" + work + "\\IN\\"]:
            with self.subTest(output=output):
                result = self.parse_folder(output, env=self.env_of_unknown_volume())
                self.assertOutcome(result, f"Running {PARSER} ")
                self.assertEqual(self.read("res.txt"), result_error(
                    200, f"Output error - Failed to prepare output directory '{output}': "
                         "the output folder holds the input folder."))
                self.assertInputUntouched()

    def test_an_output_folder_inside_the_input_is_refused_before_it_is_made(self):
        # Windows compares names without case and drops a trailing dot.
        for output in ["IN\\out", "in./out", "in\\x\\..\\out"]:
            for env in [None, self.env_of_unknown_volume()]:
                with self.subTest(output=output, unknown_volume=env is not None):
                    result = self.parse_folder(output, env=env)
                    self.assertOutcome(result, f"Running {PARSER} ")
                    self.assertEqual(self.read("res.txt"), result_error(
                        200, f"Output error - Failed to prepare output directory '{output}': "
                             "the output folder is inside the input folder."))
                    self.assertInputUntouched()

    def test_an_output_folder_beside_the_input_is_emptied_and_filled(self):
        self.write(os.path.join("in-out", "old.txt"), "old")
        result = self.parse_folder("in-out", env=self.env_of_unknown_volume())
        self.assertOutcome(result, f"Running {PARSER} ")
        self.assertEqual(self.read("res.txt"), b"OK")
        self.assertEqual(sorted(os.listdir(self.path("in-out"))), ["a", "inputFileList.txt"])
        self.assertInputUntouched()


@unittest.skipUnless(running_under_emulator(), "needs the Windows test build under wine")
class LastingRefusalTest(E2ETestCase):
    """A refusal that no other program's hold explains is not waited for. A
    file or folder made immutable (chattr +i) is refused to root too, as an
    access list or Windows' protected folders refuse a user: wine reports
    "access denied" for a file that is neither read-only nor held."""

    def make_immutable(self, name):
        if subprocess.run(["chattr", "+i", self.path(name)], capture_output=True).returncode:
            self.skipTest("chattr +i is not allowed here")
        self.addCleanup(subprocess.run, ["chattr", "-i", self.path(name)], capture_output=True)

    def locked_folder(self):
        os.mkdir(self.path("locked"))
        self.make_immutable("locked")
        return "locked/res.txt"

    def locked_file(self):
        self.write("res.txt", "old content")
        self.make_immutable("res.txt")
        return "res.txt"

    def test_a_result_file_that_may_not_be_written_fails_at_once(self):
        source = self.write("racun.xml", invoice("7", [("1", "a")]))
        for name, prepare in [("a new file in a folder that refuses it", self.locked_folder),
                              ("a file that refuses writing", self.locked_file)]:
            with self.subTest(name):
                output = prepare()
                result, elapsed = timed(lambda: self.run_bridge(
                    PARSER, "-method", "ParseEracun", "-o", output, "-i", source, "-dir", "out"))
                if name.startswith("a new file"):
                    # Well inside the 5 s that a held file is waited for. An
                    # immutable file is not timed: wine calls it "access
                    # denied" while its access list grants writing, which
                    # is what a file held by a pending deletion looks like.
                    self.assertLess(elapsed, 2.5)
                self.assertEqual(result.stdout, f"Running {PARSER} \r\n".encode("ascii"))
                self.assertEqual(result.returncode, 1)
                if name.startswith("a new file"):
                    self.assertIn(f"cannot write '{output}': ", result.stderr.decode())
                    self.assertIn("may not be writable", result.stderr.decode())
                else:
                    # Wine lets the immutable file be opened for deletion,
                    # and refuses only the rename over it.
                    self.assertRegex(result.stderr.decode(),
                                     f"cannot (write|replace) '{output}': ")
                    self.assertEqual(self.read(output), b"old content")


@unittest.skipUnless(running_under_emulator(), "needs the Windows test build under wine")
class HiddenOutputTest(E2ETestCase):
    """Windows refuses to recreate a hidden or system file unless asked to
    keep those attributes (the test build refuses it as Windows does); they
    only say how the file is shown, so the output is written and keeps them.
    Wine keeps a file's attributes in this extended attribute."""

    ATTRIBUTES = "user.DOSATTRIB"

    def attributes(self, name):
        """Wine writes none for a file with no attribute worth keeping."""
        try:
            return int(os.getxattr(self.path(name), self.ATTRIBUTES), 16)
        except OSError as error:
            if error.errno != errno.ENODATA:
                raise
            return 0

    def test_a_hidden_or_system_result_file_is_written_and_keeps_its_attributes(self):
        source = self.write("racun.xml", invoice("7", [("1", "a")]))
        for name, attribute in [("hidden", 0x2), ("system", 0x4), ("hidden and system", 0x6)]:
            with self.subTest(name):
                self.write("res.txt", "old content")
                os.setxattr(self.path("res.txt"), self.ATTRIBUTES, b"0x%x" % attribute)
                result, elapsed = timed(lambda: self.run_bridge(
                    PARSER, "-method", "ParseEracun", "-o", "res.txt", "-i", source, "-dir", "out"))
                self.assertOutcome(result, f"Running {PARSER} ")
                self.assertEqual(self.read("res.txt"), b"OK")
                kept = int(os.getxattr(self.path("res.txt"), self.ATTRIBUTES), 16)
                self.assertEqual(kept & 0x6, attribute)
                self.assertLess(elapsed, 2.5)

    def test_a_replaced_output_keeps_its_attributes(self):
        # The answer is staged beside the output and renamed over it: the
        # staged file is given the old file's attributes first.
        self.server.route("/apis/v2/receive", Reply(200, b"new answer"))
        for name, attribute in [("hidden", 0x2), ("system", 0x4), ("hidden and system", 0x6),
                                ("neither", 0x0)]:
            with self.subTest(name):
                self.write("res.txt", "old content")
                os.setxattr(self.path("res.txt"), self.ATTRIBUTES, b"0x%x" % attribute)
                result = self.run_bridge(ERACUN, "-method", "Receive", "-o", "res.txt",
                                         *CREDENTIALS, "-ElectronicId", "9")
                self.assertOutcome(result, f"Running {ERACUN} ")
                self.assertEqual(self.read("res.txt"), b"new answer")
                self.assertEqual(self.attributes("res.txt") & 0x6, attribute)
                self.assertEqual(glob.glob(self.path("~accbridge-*")), [])


@unittest.skipUnless(running_under_emulator(), "needs the Windows test build under wine")
class UndeletableOutputTest(E2ETestCase):
    """On a share where a group may write files but not modify them, a file
    another user made may be overwritten but not deleted, so a staged file
    cannot be renamed over it (the test build refuses to open it for
    deletion, as such a share does): it is rewritten in place instead."""

    def test_an_output_that_may_be_written_but_not_deleted_is_rewritten_in_place(self):
        self.server.route("/apis/v2/receive", Reply(200, b"new answer"))
        self.server.route("/apis/v2/queryinbox", Reply(200, b'{"Message": "none"}', {
            "Content-Type": "application/json"}))
        for method, written in [(["Receive", "-ElectronicId", "9"], b"new answer"),
                                (["QueryInbox"], b'{"Message": "none"}')]:
            with self.subTest(method[0]):
                self.write("res.txt", "old content, longer than the new one")
                before = os.stat(self.path("res.txt")).st_ino
                result = self.run_bridge(ERACUN, "-method", *method, "-o", "res.txt",
                                         *CREDENTIALS,
                                         env=self.env(ACCBRIDGE_TEST_UNDELETABLE="res.txt"))
                self.assertOutcome(result, f"Running {ERACUN} ")
                self.assertEqual(self.read("res.txt"), written)
                # The same file, not another one renamed into its place.
                self.assertEqual(os.stat(self.path("res.txt")).st_ino, before)
                self.assertEqual(glob.glob(self.path("~accbridge-*")), [])


@unittest.skipUnless(running_under_emulator(), "Windows' device names")
class DeviceOutputTest(E2ETestCase):
    """NUL is Windows' null device: an output there is written to it as it
    is, in any case of its name, and no file of that name is made."""

    def test_an_answer_written_to_nul_goes_nowhere(self):
        self.server.route("/apis/v2/receive", Reply(200, b"new answer"))
        self.server.route("/apis/v2/queryinbox", Reply(200, b'{"Message": "none"}', {
            "Content-Type": "application/json"}))
        receive = ["Receive", "-ElectronicId", "9"]
        for output, method in [("NUL", receive), ("nul", ["QueryInbox"]),
                               ("\\\\.\\NUL", receive)]:
            with self.subTest(output=output, method=method[0]):
                result = self.run_bridge(ERACUN, "-method", *method, "-o", output, *CREDENTIALS)
                self.assertOutcome(result, f"Running {ERACUN} ")
                self.assertEqual(os.listdir(self.tmp), [])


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

    def test_an_output_of_300_characters_that_cannot_be_written_stops_the_run_first(self):
        folder = self.long_folder()
        os.makedirs(self.path(folder))
        self.assertGreater(len(self.path(folder, "o" * 40 + ".txt")), 300)

        def read_only(output):
            self.write(output, "old content")
            os.chmod(self.path(output), 0o444)  # wine's read-only flag
            self.addCleanup(os.chmod, self.path(output), 0o644)
            return "the file is read-only"

        def folder_there(output):
            os.mkdir(self.path(output))
            return "it is a folder"

        for name, prepare in [("a read-only file", read_only), ("a folder", folder_there)]:
            with self.subTest(name):
                output = os.path.join(folder, name.replace(" ", "-") + "o" * 40 + ".txt")
                reason = prepare(output)
                self.server.route("/apis/v2/queryinbox", Reply(200, b'{"Message": "none"}', {
                    "Content-Type": "application/json"}))
                result = self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", output,
                                         *CREDENTIALS)
                self.assertGeneralFailure(result, ERACUN)
                self.assertIn(reason, result.stderr.decode("utf-8"))
                self.assertEqual(self.server.received, [])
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
