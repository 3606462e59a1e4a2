"""Outputs in the places users really have: a small disk that fills up, a
file mounted over its name (written in place, as it cannot be replaced), two
runs rewriting one file at once, a link that names no file yet. Whatever
happens, the output is the old content whole or one new answer whole."""

import json
import os
import subprocess
import tempfile
import threading
import unittest

from harness import E2ETestCase, Reply, running_under_emulator

ERACUN = "-api_eracun"
VELMORA = "-api_velmora"
UPDATES = "/velmora_update/api/v1"
CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
JSON_TYPE = {"Content-Type": "application/json; charset=utf-8"}
INBOX_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
              "StatusName", "SenderBusinessNumber", "SenderBusinessUnit", "SenderBusinessName",
              "Updated", "Sent", "Delivered", "Imported"]
OLD = b"the output of an earlier run\n" * 55  # about 1,600 bytes
LINUX_ROOT = (os.name == "posix" and not running_under_emulator() and os.geteuid() == 0)


def inbox(items):
    rows = [{key: f"{key[:4]}{n:08d}" for key in INBOX_KEYS} for n in range(items)]
    return json.dumps(rows).encode()


def mounted(test, *args):
    """Runs mount with `args`, unmounting at the test's end; skips the test
    where the machine lets nobody mount."""
    target = args[-1]
    completed = subprocess.run(["mount", *args], capture_output=True)
    if completed.returncode != 0:
        test.skipTest(f"cannot mount here: {completed.stderr.decode().strip()}")
    test.addCleanup(subprocess.run, ["umount", "-l", target], capture_output=True)


@unittest.skipUnless(LINUX_ROOT, "mounts file systems: needs root on Linux")
class SmallDiskCase(E2ETestCase):
    def small_disk(self, kib):
        disk = tempfile.mkdtemp(prefix="accbridge-disk-")
        self.addCleanup(os.rmdir, disk)
        mounted(self, "-t", "tmpfs", "-o", f"size={kib}k", "tmpfs", disk)
        return disk

    def fill(self, disk, leave):
        """Fills the disk with a file of its own until `leave` bytes are free."""
        stats = os.statvfs(disk)
        free = stats.f_bavail * stats.f_frsize
        with open(os.path.join(disk, "filler"), "wb") as f:
            f.write(b"\0" * max(0, free - leave))

    def mounted_output(self, disk):
        """out.txt in the scratch folder, with a file of `disk` mounted over
        it: it can be written, never replaced."""
        real = os.path.join(disk, "real.txt")
        with open(real, "wb") as f:
            f.write(OLD)
        output = self.path("out.txt")
        with open(output, "wb") as f:
            f.write(b"")
        mounted(self, "--bind", real, output)
        return output


class ShortDiskTest(SmallDiskCase):
    def test_a_csv_that_does_not_fit_is_a_failure_never_the_response_text(self):
        body = inbox(8000)  # about 1.6 MB of CSV
        self.server.route("/apis/v2/queryinbox", Reply(200, body, JSON_TYPE))
        disk = self.small_disk(4096)
        output = os.path.join(disk, "out.csv")
        for free_kib in (8, 64, 300, 600, 1000, 1400, 1700, 2500, 3000):
            with self.subTest(free_kib=free_kib):
                with open(output, "wb") as f:
                    f.write(OLD)
                self.fill(disk, free_kib << 10)
                result = self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", output,
                                         *CREDENTIALS)
                with open(output, "rb") as f:
                    written = f.read()
                if result.returncode == 0:
                    self.assertOutcome(result, f"Running {ERACUN} ")
                    self.assertTrue(written.startswith(b"ElectronicId;"), written[:40])
                    self.assertTrue(written.endswith(b"Impo00007999\r\n"))
                else:
                    self.assertGeneralFailure(result, ERACUN)
                    self.assertEqual(written, OLD)
                self.assertEqual(sorted(os.listdir(disk)), ["filler", "out.csv"])
                os.remove(os.path.join(disk, "filler"))


class InPlaceTest(SmallDiskCase):
    def test_a_mounted_output_is_rewritten_in_place(self):
        output = self.mounted_output(self.small_disk(1024))
        self.server.route(f"{UPDATES}/downloadversion", Reply(200, b"PK\x03\x04 new version"))
        result = self.run_bridge(VELMORA, "-method", "downloadVersion", "-o", output)
        self.assertOutcome(result, f"Running {VELMORA} ")
        with open(output, "rb") as f:
            self.assertEqual(f.read(), b"PK\x03\x04 new version")

    def test_a_rewrite_that_does_not_fit_keeps_the_old_content(self):
        disk = self.small_disk(1024)
        output = self.mounted_output(disk)
        self.fill(disk, 64 << 10)
        new = bytes(range(256)) * 2048  # 512 KiB
        self.server.route(f"{UPDATES}/downloadversion", Reply(200, new))
        self.server.route("/apis/v2/queryinbox", Reply(200, inbox(3000), JSON_TYPE))
        runs = ((VELMORA, ["-method", "downloadVersion"]),
                (ERACUN, ["-method", "QueryInbox", *CREDENTIALS]))
        for service, args in runs:
            with self.subTest(args[1]):
                result = self.run_bridge(service, *args, "-o", output)
                self.assertGeneralFailure(result, service)
                self.assertIn("No space left on device", result.stderr.decode())
                with open(output, "rb") as f:
                    self.assertEqual(f.read(), OLD)

    def test_two_runs_rewriting_one_file_leave_one_whole_answer(self):
        output = self.mounted_output(self.small_disk(64 << 10))
        answers = {"/a": bytes([65]) * (24 << 20), "/b": bytes([66]) * (20 << 20)}
        self.server.route(f"{UPDATES}/downloadversion", Reply(200, answers["/a"]))
        # Two origins' worth of answers from one server: each run asks a path
        # of its own through its own base.
        for name, body in answers.items():
            self.server.route(f"{name}{UPDATES}/downloadversion", Reply(200, body))
        for round_number in range(4):
            with self.subTest(round=round_number):
                results = {}

                def run(name):
                    env = self.env(ACCBRIDGE_VELMORA_ORIGIN=self.server.origin + name)
                    results[name] = self.run_bridge(VELMORA, "-method", "downloadVersion",
                                                    "-o", output, env=env)

                threads = [threading.Thread(target=run, args=(name,)) for name in answers]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join()
                for name, result in results.items():
                    self.assertOutcome(result, f"Running {VELMORA} ")
                with open(output, "rb") as f:
                    content = f.read()
                self.assertIn(content, list(answers.values()),
                              f"{len(content)} bytes, {content[:1]!r}...{content[-1:]!r}")


@unittest.skipUnless(os.name == "posix" and not running_under_emulator(),
                     "POSIX links")
class LinkAtOutputTest(E2ETestCase):
    def test_a_link_that_names_no_file_yet_leads_to_where_it_is_made(self):
        os.mkdir(self.path("real"))
        os.symlink(os.path.join("real", "out.txt"), self.path("link"))
        os.symlink("link", self.path("link-to-link"))
        self.server.route("/apis/v2/receive", Reply(200, b"document\n"))
        for output in ("link", "link-to-link"):
            with self.subTest(output):
                result = self.run_bridge(ERACUN, "-method", "Receive", "-o", self.path(output),
                                         *CREDENTIALS, "-ElectronicId", "9")
                self.assertOutcome(result, f"Running {ERACUN} ")
                self.assertTrue(os.path.islink(self.path(output)))
                self.assertEqual(self.read("real", "out.txt"), b"document\r\n")
                os.remove(self.path("real", "out.txt"))
