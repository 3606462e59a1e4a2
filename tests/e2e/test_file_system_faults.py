"""What other file systems do to the staged files, made to happen with
strace's fault injection on the real binary: a flush that fails fails the
run, a file system that will not set permissions never widens them, the
sweep of leftovers takes its lock as NFS allows, and a file system without
RENAME_NOREPLACE or hard links still gets its attachments placed as new."""

import os
import re
import shutil
import stat
import subprocess
import unittest

from harness import Reply, running_under_emulator
from parser_support import PARSER
from test_output_safety import (ERACUN, ERACUN_CREDENTIALS, JSON_TYPE, OLD, UPDATES, VELMORA,
                                inbox_answer)
from test_parser_attachments import PDF, b64, reference, ubl_invoice
from test_signals import TracedCase

NEW = b"the answer of this run" * 1000
LEFT = "~accbridge-0123456789abcdef.part"


@unittest.skipUnless(os.name == "posix" and not running_under_emulator()
                     and shutil.which("strace"), "needs strace on Linux")
class FileSystemFaultTest(TracedCase):
    def run_traced(self, options, *args):
        completed = subprocess.run(self.traced_command(*options) + list(args),
                                   env=self.traced_env(), cwd=self.tmp, capture_output=True,
                                   timeout=120, preexec_fn=lambda: os.umask(0o022))
        self.skip_without_ptrace(completed.stderr)
        self.assertNotIn(b"Sanitizer", completed.stderr)
        with open(self.log) as f:
            lines = f.read().splitlines()
        os.remove(self.log)
        return completed, lines

    def download(self, options):
        self.server.route(f"{UPDATES}/downloadversion", Reply(200, NEW))
        return self.run_traced(options, VELMORA, "-method", "downloadVersion", "-o", "out.csv")

    def assertFailed(self, completed):
        self.assertEqual(completed.stdout, f"Running {VELMORA} \r\n".encode())
        self.assertEqual(completed.returncode, 1, completed.stderr.decode())
        self.assertTrue(completed.stderr.strip())

    def test_a_flush_that_fails_fails_the_run(self):
        # (what fails, injected, whether the run fails, the output after it)
        cases = [
            ("the data", "fdatasync:error=EIO", True, OLD),
            ("the folder", "fsync:error=EIO", True, NEW),
            ("the folder, which cannot be flushed", "fsync:error=EINVAL", False, NEW),
        ]
        for name, fault, fails, output in cases:
            with self.subTest(name):
                self.write("out.csv", OLD)
                call = fault.split(":")[0]
                completed, lines = self.download(["-e", f"trace={call}",
                                                  "-e", f"inject={fault}"])
                self.assertTrue(any("(INJECTED)" in line for line in lines), lines)
                if fails:
                    self.assertFailed(completed)
                    self.assertIn(b"out.csv", completed.stderr)
                else:
                    self.assertEqual(completed.returncode, 0, completed.stderr.decode())
                self.assertEqual(self.read("out.csv"), output)
                self.assertEqual(self.staged(), [])

    def test_a_file_system_that_refuses_fchmod_never_widens_the_permissions(self):
        # The staged file is made 644 under the umask 022; the old file's
        # permissions decide whether it may take its place all the same.
        # (old permissions, whether the run fails, a note on stderr)
        cases = [(0o644, False, None), (0o664, False, b"has the permissions 644, not the 664"),
                 (0o600, True, None)]
        for mode, fails, note in cases:
            with self.subTest(mode=oct(mode)):
                self.write("out.csv", OLD)
                os.chmod(self.path("out.csv"), mode)
                completed, _ = self.download(["-e", "trace=fchmod",
                                              "-e", "inject=fchmod:error=EPERM"])
                self.assertEqual(self.staged(), [])
                if fails:
                    self.assertFailed(completed)
                    self.assertIn(b"permissions", completed.stderr)
                    self.assertEqual(self.read("out.csv"), OLD)
                    self.assertEqual(stat.S_IMODE(os.stat(self.path("out.csv")).st_mode), mode)
                    continue
                self.assertEqual(completed.returncode, 0, completed.stderr.decode())
                self.assertEqual(self.read("out.csv"), NEW)
                if note is None:
                    self.assertEqual(completed.stderr, b"")
                else:
                    self.assertIn(note, completed.stderr)

    def test_the_sweep_locks_a_leftover_through_a_descriptor_open_for_writing(self):
        # NFS grants an exclusive flock() only through a descriptor open for
        # writing. A leftover that may not be opened so (the open refused
        # here) is still locked, read-only, and removed.
        small, csv = inbox_answer(1)
        self.server.route("/apis/v2/queryinbox", Reply(200, small, JSON_TYPE))
        left = self.path(LEFT)
        for refused in (False, True):
            with self.subTest(open_for_writing_refused=refused):
                self.write(LEFT, "what a killed run left")
                options = ["-P", left, "-e", "trace=openat,flock"]
                if refused:
                    options += ["-e", "inject=openat:error=EACCES:when=1"]
                completed, lines = self.run_traced(
                    options, ERACUN, "-method", "QueryInbox", "-o", self.path("out.csv"),
                    *ERACUN_CREDENTIALS)
                self.assertEqual(completed.returncode, 0, completed.stderr.decode())
                self.assertEqual(self.read("out.csv"), csv)
                self.assertFalse(os.path.exists(left))
                opens = [re.search(r"openat\(.*, (O_RDWR|O_RDONLY)\|.*\) = (-?\d+)", line)
                         for line in lines if "openat(" in line]
                expected = [("O_RDWR", "-1"), ("O_RDONLY", None)] if refused else [("O_RDWR", None)]
                self.assertEqual(len(opens), len(expected), lines)
                for found, (mode, result) in zip(opens, expected):
                    self.assertEqual(found.group(1), mode, lines)
                    if result:
                        self.assertEqual(found.group(2), result, lines)
                descriptor = opens[-1].group(2)
                self.assertTrue(any(re.search(rf"flock\({descriptor}, LOCK_EX\|LOCK_NB\)\s*= 0",
                                              line) for line in lines), lines)

    def test_attachments_are_placed_as_new_without_renameat2_or_hard_links(self):
        # Some FUSE and CIFS mounts have neither: the name is claimed by an
        # exclusive create, then the staged file renamed over the claim. Two
        # attachments of one name still get two files.
        xml = ubl_invoice("R-1", [reference("1", b64(PDF), "a.pdf", "application/pdf"),
                                  reference("2", b64(PDF + b"2"), "a.pdf", "application/pdf")])
        self.write(os.path.join("in", "racun.xml"), xml)
        completed, lines = self.run_traced(
            ["-e", "trace=renameat2,link,linkat,rename,openat",
             "-e", "inject=renameat2:error=EINVAL", "-e", "inject=link,linkat:error=EPERM"],
            PARSER, "-method", "ParseEracun", "-o", "result.txt", "-i",
            os.path.join("in", "racun.xml"), "-dir", "out", "-extra", "attachments")
        self.assertEqual(completed.returncode, 0, completed.stderr.decode())
        self.assertEqual(self.read("result.txt"), b"OK")
        saved = sorted(os.listdir(self.path("out", "attachments")))
        self.assertEqual(len(saved), 2, saved)
        self.assertIn("a.pdf", saved)
        self.assertEqual(sorted(self.read("out", "attachments", name) for name in saved),
                         [PDF, PDF + b"2"])
        claims = [line for line in lines if "O_CREAT|O_EXCL" in line and "a.pdf" in line]
        self.assertTrue(claims, lines)
        self.assertTrue(any(line.split()[1].startswith("rename(") for line in lines), lines)


if __name__ == "__main__":
    unittest.main()
