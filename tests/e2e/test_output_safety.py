"""Outputs a run cannot lose: an output whose folder refuses new files is
rewritten in place, and only once the whole answer is in; an output that
cannot be written at all stops the run before its request goes out (an
invoice is never sent by a run that then fails); a run killed while staging
leaves no staged file behind, or the next run into the folder removes it,
and never a live run's; a staged file's data reaches the disk before it
takes the output's place."""

import glob
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from harness import (E2ETestCase, Reply, binary_command, certificates,
                     running_under_emulator)

ERACUN = "-api_eracun"
EPLATI = "-api_eplati"
VELMORA = "-api_velmora"
UPDATES = "/velmora_update/api/v1"
ERACUN_CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
EPLATI_CREDENTIALS = ["-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s"]
JSON_TYPE = {"Content-Type": "application/json; charset=utf-8"}
INBOX_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
              "StatusName", "SenderBusinessNumber", "SenderBusinessUnit", "SenderBusinessName",
              "Updated", "Sent", "Delivered", "Imported"]
SENT_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
             "StatusName", "RecipientBusinessNumber", "RecipientBusinessUnit",
             "RecipientBusinessName", "Created", "Sent", "Modified", "Delivered"]
OLD = b"the output of an earlier run"
POSIX_ROOT = os.name == "posix" and os.geteuid() == 0 and not running_under_emulator()


def inbox_answer(items):
    """An inbox answer of `items` items and the CSV it becomes."""
    rows = [{key: f"{key[:4]}{n}" for key in INBOX_KEYS} for n in range(items)]
    csv = ";".join(INBOX_KEYS) + "\r\n"
    csv += "".join(";".join(row.values()) + "\r\n" for row in rows)
    return json.dumps(rows).encode(), csv.encode()


def csv_of(keys, row):
    return (";".join(keys) + "\r\n" + ";".join(row[key] for key in keys) + "\r\n").encode()


class Stall:
    """A route that sends the first part of a body, then waits until released
    (or a minute passes), then sends the rest. `reached` is set once a request
    is waiting."""

    def __init__(self, test, body, first):
        self.body = body
        self.first = first
        self.release = threading.Event()
        self.reached = threading.Semaphore(0)
        test.addCleanup(self.release.set)

    def __call__(self, handler, received):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/json; charset=utf-8")
        handler.send_header("Content-Length", str(len(self.body)))
        handler.end_headers()
        handler.wfile.write(self.body[:self.first])
        handler.wfile.flush()
        self.reached.release()
        if not self.release.wait(60):
            handler.close_connection = True
            return
        try:
            handler.wfile.write(self.body[self.first:])
        except OSError:
            pass  # a killed run's connection is gone

    def wait_reached(self, test, timeout=30):
        if not self.reached.acquire(timeout=timeout):
            test.fail("the run never reached the stalled answer")


class OutputCase(E2ETestCase):
    def start(self, *args, env=None, command=None, **popen):
        process = subprocess.Popen((command or binary_command()) + list(args),
                                   env=env or self.env(),
                                   cwd=self.tmp, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, **popen)
        self.addCleanup(self.finish, process)
        return process

    @staticmethod
    def finish(process):
        if process.poll() is None:
            process.kill()
        process.communicate()

    def staged(self, folder=None):
        return sorted(glob.glob(os.path.join(folder or self.tmp, "~accbridge-*.part")))

    def wait_for_staged(self, folder=None, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.staged(folder):
                return self.staged(folder)
            time.sleep(0.02)
        self.fail("no staged file appeared")


def as_nobody():
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


@unittest.skipUnless(POSIX_ROOT, "drops to an unprivileged user: needs root on POSIX")
class FolderThatRefusesFilesTest(OutputCase):
    """The output folder belongs to root (755): the run, as `nobody`, may not
    create a file in it, but may write the output file, which it owns."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.command = binary_command()
        if not cls.starts_as_nobody(cls.command):
            # A checkout the user cannot reach: a copy in a folder it can.
            folder = tempfile.mkdtemp(prefix="accbridge-binary-")
            os.chmod(folder, 0o755)
            copy = shutil.copy(cls.command[-1], folder)
            os.chmod(copy, 0o755)
            cls.addClassCleanup(shutil.rmtree, folder, True)
            cls.command = cls.command[:-1] + [copy]
        if not cls.starts_as_nobody(cls.command):
            cls.tearDownClass()
            raise unittest.SkipTest("the unprivileged user cannot start the binary here")

    @staticmethod
    def starts_as_nobody(command):
        try:
            subprocess.run(command + ["--version"], capture_output=True, timeout=60,
                           preexec_fn=as_nobody, check=True)
            return True
        except (OSError, subprocess.SubprocessError):
            return False

    def setUp(self):
        super().setUp()
        # The unprivileged run must reach the folder and read the test CA.
        os.chmod(self.tmp, 0o755)
        os.chmod(certificates().dir, 0o755)
        os.mkdir(self.path("locked"), 0o755)
        self.output = self.path("locked", "out.txt")

    def own_output(self, content=OLD):
        with open(self.output, "wb") as f:
            f.write(content)
        os.chown(self.output, 65534, 65534)

    def run_nobody(self, *args):
        completed = subprocess.run(self.command + list(args), env=self.env(), cwd=self.tmp,
                                   capture_output=True, timeout=120, preexec_fn=as_nobody)
        self.assertNoSanitizerReport(completed.stderr)
        return completed

    def send_args(self):
        document = self.write("racun.xml", "<Invoice/>")
        os.chmod(document, 0o644)
        return [ERACUN, "-method", "Send", "-o", self.output, "-file", document,
                *ERACUN_CREDENTIALS]

    def methods(self):
        """(name, arguments, route, reply, output written)"""
        sent = {key: f"{key[:3]}7" for key in SENT_KEYS}
        inbox_json, inbox_csv = inbox_answer(3)
        return [
            ("Send", self.send_args(), "/apis/v2/send",
             Reply(200, json.dumps(sent).encode(), JSON_TYPE), csv_of(SENT_KEYS, sent)),
            ("QueryInbox", [ERACUN, "-method", "QueryInbox", "-o", self.output,
                            *ERACUN_CREDENTIALS],
             "/apis/v2/queryinbox", Reply(200, inbox_json, JSON_TYPE), inbox_csv),
            ("GetAccounts", [EPLATI, "-method", "GetAccounts", "-o", self.output,
                             *EPLATI_CREDENTIALS],
             "/api/v1/getaccounts", Reply(200, b'{"n": 1}', JSON_TYPE),
             b'<?xml version="1.0" encoding="UTF-8"?>\r\n<getaccounts type="dict">\r\n'
             b'  <n type="int">1</n>\r\n</getaccounts>\r\n'),
            ("downloadVersion", [VELMORA, "-method", "downloadVersion", "-o", self.output],
             f"{UPDATES}/downloadversion", Reply(200, b"PK\x03\x04 new version"),
             b"PK\x03\x04 new version"),
            ("Receive", [ERACUN, "-method", "Receive", "-o", self.output, *ERACUN_CREDENTIALS,
                         "-ElectronicId", "9"],
             "/apis/v2/receive", Reply(200, b"document\n"), b"document\r\n"),
            ("informationVersion", [VELMORA, "-method", "informationVersion", "-o",
                                    self.output],
             f"{UPDATES}/informationversion",
             Reply(200, b'{"type": "full", "number": 7, "file": "u.zip"}', JSON_TYPE),
             b"TYPE:full\r\nNUMBER:7\r\nFILE:u.zip"),
        ]

    def test_each_method_rewrites_the_output_in_place(self):
        for name, args, route, reply, written in self.methods():
            with self.subTest(name):
                self.server.reset()
                self.server.route(route, reply)
                self.own_output()
                completed = self.run_nobody(*args)
                self.assertEqual(completed.returncode, 0, completed.stderr.decode())
                self.assertEqual(completed.stdout, f"Running {args[0]} \r\n".encode())
                with open(self.output, "rb") as f:
                    self.assertEqual(f.read(), written)
                self.assertEqual(os.listdir(self.path("locked")), ["out.txt"])
                self.assertEqual(os.stat(self.output).st_uid, 65534)

    def test_the_old_content_stays_until_the_whole_answer_is_in(self):
        body, csv = inbox_answer(4000)  # well past what a spool keeps in memory
        stall = Stall(self, body, len(body) // 2)
        self.server.route("/apis/v2/queryinbox", stall)
        self.own_output()
        process = self.start(ERACUN, "-method", "QueryInbox", "-o", self.output,
                             *ERACUN_CREDENTIALS, command=self.command, preexec_fn=as_nobody)
        stall.wait_reached(self)
        time.sleep(0.3)  # the first half is read and converted meanwhile
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), OLD)
        stall.release.set()
        stdout, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0, stderr.decode())
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), csv)
        self.assertEqual(os.listdir(self.path("locked")), ["out.txt"])

    def test_an_output_that_cannot_be_written_at_all_sends_nothing(self):
        with open(self.output, "wb") as f:
            f.write(OLD)  # root's, 644: nobody may not write it either
        for name, args, route, reply, _ in self.methods():
            with self.subTest(name):
                self.server.reset()
                self.server.route(route, reply)
                completed = self.run_nobody(*args)
                if args[0] == EPLATI:
                    # Bank data keeps its outcome line for an output it cannot write.
                    self.assertEqual(completed.returncode, 0)
                    self.assertEqual(completed.stdout, f"Running {EPLATI} \r\n"
                                     "Response could not be written to output file\r\n".encode())
                else:
                    self.assertEqual(completed.returncode, 1)
                    self.assertEqual(completed.stdout, f"Running {args[0]} \r\n".encode())
                diagnostic = completed.stderr.decode()
                self.assertIn(f"cannot write '{self.output}'", diagnostic)
                self.assertIn(f"the folder '{self.path('locked')}' may not be writable",
                              diagnostic)
                self.assertEqual(self.server.received, [], "a request went out")
                with open(self.output, "rb") as f:
                    self.assertEqual(f.read(), OLD)
                self.assertEqual(os.listdir(self.path("locked")), ["out.txt"])

    def test_a_missing_parameter_is_reported_before_the_output_is_looked_at(self):
        args = [ERACUN, "-method", "Send", "-o", self.output, *ERACUN_CREDENTIALS]
        completed = self.run_nobody(*args)
        self.assertEqual(completed.stdout,
                         f"Running {ERACUN} \r\nMissing input argument: file\r\n".encode())
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.server.received, [])
        self.assertEqual(os.listdir(self.path("locked")), [])

    def test_outputs_that_may_be_written_but_not_replaced_are_rewritten_in_place(self):
        # A sticky folder (as /tmp) lets only a file's owner rename over it,
        # whoever may write it: root's file there, writable by all.
        os.chmod(self.path("locked"), 0o1777)
        for name, args, route, reply, written in self.methods():
            with self.subTest(name):
                with open(self.output, "wb") as f:
                    f.write(OLD)
                os.chmod(self.output, 0o666)
                self.server.reset()
                self.server.route(route, reply)
                completed = self.run_nobody(*args)
                self.assertEqual(completed.stdout, f"Running {args[0]} \r\n".encode(),
                                 completed.stderr.decode())
                self.assertEqual(completed.returncode, 0)
                with open(self.output, "rb") as f:
                    self.assertEqual(f.read(), written)
                self.assertEqual(os.stat(self.output).st_uid, 0, "the file was replaced")
                self.assertEqual(os.listdir(self.path("locked")), ["out.txt"])

    def test_an_output_that_may_not_be_written_at_all_sends_nothing(self):
        # An immutable file refuses root too; the folder takes new files.
        os.chmod(self.path("locked"), 0o777)
        with open(self.output, "wb") as f:
            f.write(OLD)
        if subprocess.run(["chattr", "+i", self.output], capture_output=True).returncode:
            self.skipTest("the file system has no immutable files")
        self.addCleanup(subprocess.run, ["chattr", "-i", self.output])
        for name, args, route, reply, _ in self.methods():
            with self.subTest(name):
                self.server.reset()
                self.server.route(route, reply)
                completed = self.run_nobody(*args)
                if args[0] == EPLATI:
                    self.assertEqual(completed.returncode, 0)
                else:
                    self.assertEqual(completed.returncode, 1)
                self.assertIn("the file is immutable", completed.stderr.decode())
                self.assertEqual(self.server.received, [], "a request went out")
                with open(self.output, "rb") as f:
                    self.assertEqual(f.read(), OLD)
                self.assertEqual(os.listdir(self.path("locked")), ["out.txt"])


@unittest.skipIf(os.name != "posix" or running_under_emulator(), "POSIX signals")
class KilledRunTest(OutputCase):
    def stalled_inbox(self, output="out.csv"):
        body, csv = inbox_answer(12000)  # about 3 MB, staged beside the output
        stall = Stall(self, body, len(body) // 2)
        self.server.route("/apis/v2/queryinbox", stall)
        args = [ERACUN, "-method", "QueryInbox", "-o", output, *ERACUN_CREDENTIALS]
        return stall, args, csv

    def test_an_interrupted_run_removes_its_staged_files(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for method in ("QueryInbox", "downloadVersion"):
                with self.subTest(signal=number.name, method=method):
                    self.write("out.csv", OLD)
                    if method == "QueryInbox":
                        stall, args, _ = self.stalled_inbox()
                    else:
                        stall = Stall(self, b"\x00" * 3_000_000, 1_500_000)
                        self.server.route(f"{UPDATES}/downloadversion", stall)
                        args = [VELMORA, "-method", "downloadVersion", "-o", "out.csv"]
                    process = self.start(*args)
                    stall.wait_reached(self)
                    self.wait_for_staged()
                    process.send_signal(number)
                    process.communicate(timeout=30)
                    stall.release.set()
                    # Ended by its signal, as the caller would see it.
                    self.assertEqual(process.returncode, -number)
                    self.assertEqual(self.staged(), [])
                    self.assertEqual(self.read("out.csv"), OLD)

    def test_the_next_run_removes_what_a_killed_run_left(self):
        self.write("out.csv", OLD)
        stall, args, _ = self.stalled_inbox()
        process = self.start(*args)
        stall.wait_reached(self)
        left = self.wait_for_staged()
        process.send_signal(signal.SIGKILL)
        process.communicate(timeout=30)
        stall.release.set()
        self.assertEqual(self.staged(), left, "SIGKILL leaves the staged file")
        self.server.reset()
        small, csv = inbox_answer(2)
        self.server.route("/apis/v2/queryinbox", Reply(200, small, JSON_TYPE))
        result = self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", "other.csv",
                                 *ERACUN_CREDENTIALS)
        self.assertOutcome(result, f"Running {ERACUN} ")
        self.assertEqual(self.read("other.csv"), csv)
        self.assertEqual(self.staged(), [])
        self.assertEqual(self.read("out.csv"), OLD)

class SharedFolderTest(OutputCase):
    """Runs that write into one folder at once: each one's sweep leaves the
    others' staged files alone."""

    def test_two_runs_into_one_folder_at_once_both_succeed(self):
        body, csv = inbox_answer(12000)
        stall = Stall(self, body, len(body) // 2)
        self.server.route("/apis/v2/queryinbox", stall)
        first = self.start(ERACUN, "-method", "QueryInbox", "-o", "first.csv",
                           *ERACUN_CREDENTIALS)
        stall.wait_reached(self)
        held = self.wait_for_staged()
        # The second run sweeps the folder while the first one's staged file
        # is there, and stalls in its turn.
        second = self.start(ERACUN, "-method", "QueryInbox", "-o", "second.csv",
                            *ERACUN_CREDENTIALS)
        stall.wait_reached(self)
        self.assertTrue(set(held) <= set(self.staged()), "a live run's staged file was removed")
        stall.release.set()
        for process in (first, second):
            stdout, stderr = process.communicate(timeout=60)
            self.assertEqual(process.returncode, 0, stderr.decode())
        self.assertEqual(self.read("first.csv"), csv)
        self.assertEqual(self.read("second.csv"), csv)
        self.assertEqual(self.staged(), [])

    def test_a_leftover_that_is_no_staged_file_of_ours_stays(self):
        # Only names the program gives are swept; a folder or a file of
        # another shape under a similar name is left alone.
        os.mkdir(self.path("~accbridge-0123456789abcdef.part"))
        self.write("~accbridge-notours.part", "someone else's")
        small, csv = inbox_answer(1)
        self.server.route("/apis/v2/queryinbox", Reply(200, small, JSON_TYPE))
        self.assertOutcome(self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", "out.csv",
                                           *ERACUN_CREDENTIALS), f"Running {ERACUN} ")
        self.assertTrue(os.path.isdir(self.path("~accbridge-0123456789abcdef.part")))
        self.assertEqual(self.read("~accbridge-notours.part"), b"someone else's")


@unittest.skipUnless(os.name == "posix" and not running_under_emulator()
                     and shutil.which("strace"), "needs strace on Linux")
class DurableReplaceTest(OutputCase):
    CALLS = "fsync,fdatasync,rename,renameat,renameat2"

    def traced(self, *args):
        log = self.path("strace.log")
        env = self.env()
        # LeakSanitizer's check at exit stops the process with ptrace, which
        # a process under strace cannot take.
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("detect_leaks=1", "detect_leaks=0")
        completed = subprocess.run(["strace", "-f", "-y", "-qq", "-e", f"trace={self.CALLS}",
                                    "-o", log] + binary_command() + list(args),
                                   env=env, cwd=self.tmp, capture_output=True, timeout=120)
        if completed.returncode != 0 and b"ptrace" in completed.stderr:
            self.skipTest("ptrace is not permitted here")
        with open(log) as f:
            lines = f.read().splitlines()
        os.remove(log)
        return completed, lines

    def assertFlushedBeforeRenamed(self, lines, output):
        renames = [n for n, line in enumerate(lines)
                   if re.search(r"rename\w*\(.*~accbridge-[0-9a-f]{16}\.part", line)
                   and os.path.basename(output) in line]
        self.assertEqual(len(renames), 1, "\n".join(lines))
        staged = re.search(r"(~accbridge-[0-9a-f]{16}\.part)", lines[renames[0]]).group(1)
        flushes = [n for n, line in enumerate(lines)
                   if re.match(r"\d+\s+f(data)?sync\(\d+<[^>]*" + re.escape(staged) + ">", line)]
        self.assertTrue(flushes and flushes[-1] < renames[0],
                        "the staged file's data is not flushed before the rename:\n" +
                        "\n".join(lines))
        folder = os.path.realpath(os.path.dirname(output))
        after = [line for line in lines[renames[0] + 1:]
                 if re.match(r"\d+\s+fsync\(\d+<" + re.escape(folder) + ">\)", line)]
        self.assertTrue(after, "the folder is not flushed after the rename:\n" + "\n".join(lines))

    def test_the_data_reaches_the_disk_before_the_rename(self):
        small, _ = inbox_answer(2)
        large, _ = inbox_answer(4000)
        cases = [
            ("QueryInbox, in memory", "/apis/v2/queryinbox", Reply(200, small, JSON_TYPE),
             [ERACUN, "-method", "QueryInbox", "-o", "out.csv", *ERACUN_CREDENTIALS]),
            ("QueryInbox, staged", "/apis/v2/queryinbox", Reply(200, large, JSON_TYPE),
             [ERACUN, "-method", "QueryInbox", "-o", "out.csv", *ERACUN_CREDENTIALS]),
            ("Receive", "/apis/v2/receive", Reply(200, b"text"),
             [ERACUN, "-method", "Receive", "-o", "out.csv", *ERACUN_CREDENTIALS,
              "-ElectronicId", "1"]),
            ("downloadVersion", f"{UPDATES}/downloadversion", Reply(200, b"x" * 100000),
             [VELMORA, "-method", "downloadVersion", "-o", "out.csv"]),
        ]
        for name, route, reply, args in cases:
            with self.subTest(name):
                self.write("out.csv", OLD)
                self.server.route(route, reply)
                completed, lines = self.traced(*args)
                self.assertEqual(completed.returncode, 0, completed.stderr.decode())
                self.assertFlushedBeforeRenamed(lines, self.path("out.csv"))

    def test_each_statement_is_flushed_before_its_rename(self):
        link = f"{self.server.origin}/s/1"
        self.server.json_route("/api/v1/getbankstatements", [{"format": "pdf",
                                                               "downloadLink": link}])
        self.server.route("/s/1", Reply(200, b"%PDF statement"))
        completed, lines = self.traced(EPLATI, "-method", "GetBankStatements", "-o", "stm",
                                       *EPLATI_CREDENTIALS, "-merDateFrom", "1",
                                       "-merDateTo", "2")
        self.assertEqual(completed.returncode, 0, completed.stderr.decode())
        self.assertFlushedBeforeRenamed(lines, self.path("stm", "IZVOD_001.pdf"))
        self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"%PDF statement")
        self.assertEqual(os.listdir(self.path("stm")), ["IZVOD_001.pdf"])


# Built beside accbridge.exe by the Windows test build.
HOLDER = os.path.join(os.path.dirname(os.environ.get("ACCBRIDGE_TEST_BINARY", "")),
                      "accbridge_hold_file.exe")


@unittest.skipUnless(running_under_emulator() and os.path.exists(HOLDER),
                     "needs the Windows test build and its helper under wine")
class WindowsStagedFileTest(OutputCase):
    """A live run's staged file is open without delete sharing, so a sweep
    cannot delete it; a dead run's is closed, and the next sweep deletes it.
    The Windows test build logs its flushes and handle renames."""

    LEFT = "~accbridge-0123456789abcdef.part"

    def hold(self, name, milliseconds):
        holder = subprocess.Popen(binary_command()[:-1] + [HOLDER, name, str(milliseconds)],
                                  cwd=self.tmp, env=self.env(), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        self.addCleanup(self.finish, holder)
        if holder.stdout.readline().strip() != b"held":
            self.fail("the file could not be held: " + holder.stderr.read().decode())
        return holder

    def inbox(self, output="out.csv", env=None):
        small, csv = inbox_answer(2)
        self.server.route("/apis/v2/queryinbox", Reply(200, small, JSON_TYPE))
        result = self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", output,
                                 *ERACUN_CREDENTIALS, env=env)
        self.assertOutcome(result, f"Running {ERACUN} ")
        self.assertEqual(self.read(output), csv)

    def test_a_held_staged_file_survives_a_sweep_and_a_free_one_does_not(self):
        self.write(self.LEFT, "a live run's bytes")
        holder = self.hold(self.LEFT, 6000)
        self.inbox()
        self.assertEqual(self.staged(), [self.path(self.LEFT)])
        holder.communicate(timeout=30)
        # Nobody holds it now: what a run killed by TerminateProcess leaves.
        self.inbox("other.csv")
        self.assertEqual(self.staged(), [])

    def test_a_killed_runs_staged_file_is_removed_by_the_next_run(self):
        body, _ = inbox_answer(12000)
        stall = Stall(self, body, len(body) // 2)
        self.server.route("/apis/v2/queryinbox", stall)
        process = self.start(ERACUN, "-method", "QueryInbox", "-o", "out.csv",
                             *ERACUN_CREDENTIALS)
        stall.wait_reached(self)
        self.wait_for_staged()
        process.kill()
        process.communicate(timeout=30)
        stall.release.set()
        time.sleep(1)  # the wine server closes the dead process's handles
        self.server.reset()
        self.inbox("other.csv")
        self.assertEqual(self.staged(), [])

    def test_a_read_only_output_stops_the_run_before_its_request(self):
        # Windows lets no file be renamed over a read-only one.
        self.write("out.csv", OLD)
        os.chmod(self.path("out.csv"), 0o444)
        self.addCleanup(os.chmod, self.path("out.csv"), 0o644)
        self.server.route("/apis/v2/queryinbox", Reply(200, inbox_answer(1)[0], JSON_TYPE))
        result = self.run_bridge(ERACUN, "-method", "QueryInbox", "-o", "out.csv",
                                 *ERACUN_CREDENTIALS)
        self.assertGeneralFailure(result, ERACUN)
        self.assertIn("cannot write 'out.csv'", result.stderr.decode())
        self.assertEqual(self.server.received, [])
        self.assertEqual(self.read("out.csv"), OLD)
        self.assertEqual(self.staged(), [])

    def test_the_data_is_flushed_before_the_rename(self):
        log = self.path("calls.log")
        large, _ = inbox_answer(4000)
        cases = [
            ("QueryInbox, in memory", "/apis/v2/queryinbox",
             Reply(200, inbox_answer(2)[0], JSON_TYPE),
             [ERACUN, "-method", "QueryInbox", "-o", "out.csv", *ERACUN_CREDENTIALS]),
            ("QueryInbox, staged", "/apis/v2/queryinbox", Reply(200, large, JSON_TYPE),
             [ERACUN, "-method", "QueryInbox", "-o", "out.csv", *ERACUN_CREDENTIALS]),
            ("Receive", "/apis/v2/receive", Reply(200, b"text"),
             [ERACUN, "-method", "Receive", "-o", "out.csv", *ERACUN_CREDENTIALS,
              "-ElectronicId", "1"]),
            ("downloadVersion", f"{UPDATES}/downloadversion", Reply(200, b"x" * 100000),
             [VELMORA, "-method", "downloadVersion", "-o", "out.csv"]),
        ]
        for name, route, reply, args in cases:
            with self.subTest(name):
                self.write("out.csv", OLD)
                if os.path.exists(log):
                    os.remove(log)
                self.server.route(route, reply)
                result = self.run_bridge(*args, env=self.env(ACCBRIDGE_TEST_FILE_CALL_LOG=log))
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                with open(log, encoding="utf-8") as f:
                    lines = f.read().splitlines()
                renames = [n for n, line in enumerate(lines)
                           if line.startswith("rename ") and line.endswith("out.csv")]
                self.assertEqual(len(renames), 1, lines)
                handle = lines[renames[0]].split()[1]
                self.assertIn(f"flush {handle}", lines[:renames[0]], lines)
                self.assertEqual(self.staged(), [])


if __name__ == "__main__":
    unittest.main()
