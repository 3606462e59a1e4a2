"""Faults injected from outside: output places that cannot be written, servers
that break off, stall or cannot be trusted, a very large answer, bodies with
broken text and NUL bytes, a very long argument vector, and names with
Croatian letters and spaces. Every run must end the way its service says,
within a bounded time, and must leave every file it has no business with as
it was."""

import hashlib
import json
import os
import shutil
import socket
import stat
import subprocess
import threading
import time
import unittest

import harness
from harness import E2ETestCase, HttpsServer, Reply, certificates, cut_short
from parser_support import body_csv, header_csv, invoice, native_path

ERACUN = "-api_eracun"
EPLATI = "-api_eplati"
VELMORA = "-api_velmora"
PARSER = "-api_parser"
UPDATES = "/velmora_update/api/v1"
ERACUN_CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
EPLATI_CREDENTIALS = ["-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s"]
STATEMENT_DATES = ["-merDateFrom", "2024-01-01", "-merDateTo", "2024-01-31"]
JSON_TYPE = {"Content-Type": "application/json; charset=utf-8"}
INBOX_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
              "StatusName", "SenderBusinessNumber", "SenderBusinessUnit", "SenderBusinessName",
              "Updated", "Sent", "Delivered", "Imported"]
INBOX_ANSWER = json.dumps([{key: f"{key[:3]}1" for key in INBOX_KEYS}]).encode()
INBOX_CSV = (";".join(INBOX_KEYS) + "\r\n" +
             ";".join(f"{key[:3]}1" for key in INBOX_KEYS) + "\r\n").encode()
# A stall bound short enough for a test, far above any answer's pauses here.
STALL = {"ACCBRIDGE_STALL_TIMEOUT": "2"}


def receive(output, *extra):
    return [ERACUN, "-method", "Receive", "-o", output, *ERACUN_CREDENTIALS,
            "-ElectronicId", "9", *extra]


def inbox(output):
    return [ERACUN, "-method", "QueryInbox", "-o", output, *ERACUN_CREDENTIALS]


def accounts(output):
    return [EPLATI, "-method", "GetAccounts", "-o", output, *EPLATI_CREDENTIALS]


def statements(output):
    return [EPLATI, "-method", "GetBankStatements", "-o", output, *EPLATI_CREDENTIALS,
            *STATEMENT_DATES]


def download(output):
    return [VELMORA, "-method", "downloadVersion", "-o", output]


def update_status(output):
    return [VELMORA, "-method", "status", "-o", output, "-version", "2.5", "-oib", "12345678901"]


def information(output):
    return [VELMORA, "-method", "informationVersion", "-o", output]


def parse(result, source, output_dir, method="ParseEracun"):
    return [PARSER, "-method", method, "-o", result, "-i", source, "-dir", output_dir]


def snapshot(root):
    """Every entry below root: its kind and, for a file, its content digest and
    modification time. A folder's own time changes with its entries, which
    are compared one by one, so it is left out."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            entry = (stat.S_IFMT(info.st_mode),)
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    entry += (hashlib.sha256(f.read()).hexdigest(), info.st_mtime_ns)
            entries[os.path.relpath(path, root)] = entry
    return entries


def unwritable_by_anyone(folder):
    """True when no file can be made in the folder, even by root (sysfs)."""
    probe = os.path.join(folder, "accbridge-probe")
    try:
        open(probe, "wb").close()
    except OSError:
        return True
    os.remove(probe)
    return False


class FaultCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        # Files a run has no business with, beside and below its output.
        self.write("keep.txt", "bystander")
        self.write("folder/keep.csv", "a;b\r\n1;2\r\n")
        self.write("afile", "a regular file standing where a folder is expected")
        self.write("invoices/r1.xml", invoice("R-1", [("1", "Vijak")]))

    def assertOnlyChanged(self, before, *paths):
        """Every entry of the scratch folder except `paths` is as it was."""
        after = snapshot(self.tmp)
        for name in set(before) | set(after):
            if name in paths:
                continue
            self.assertEqual(after.get(name), before.get(name), f"{name} was touched")

    def assertRunning(self, result, service, *lines):
        self.assertOutcome(result, f"Running {service} ", *lines)


class UnwritableOutputTest(FaultCase):
    """The output cannot be written: a full disk, a folder where nobody may
    create files, a parent that is a file, a read-only folder."""

    def setUp(self):
        super().setUp()
        self.server.route("/apis/v2/receive", Reply(200, b"document text\n"))
        self.server.route("/apis/v2/queryinbox", Reply(200, INBOX_ANSWER, JSON_TYPE))
        self.server.json_route("/api/v1/getaccounts", {"accounts": []})
        self.server.json_route("/api/v1/getbankstatements",
                               [{"format": "pdf", "downloadLink": f"{self.server.origin}/s/1"}])
        self.server.route(f"{UPDATES}/downloadversion", Reply(200, b"PK\x03\x04 update"))
        self.server.route(f"{UPDATES}/status", Reply(200, b"current\n"))
        self.server.json_route(f"{UPDATES}/informationversion",
                               {"type": "full", "number": "2.5.1", "file": "update.zip"})

    def assertNothingWrittenTo(self, label, place, known_before_sending=True):
        """Every kind of output against `place`: the text, CSV and update
        outputs end through the general failure path, statements stop before
        any download. A place known not to take files fails every run before
        its request; a device that refuses only the writes (a full disk) is
        learnt of afterwards. The bank-data XML reports its writer either
        way."""
        general = [(ERACUN, receive(place)), (ERACUN, inbox(place)),
                   (EPLATI, statements(place)), (VELMORA, download(place)),
                   (VELMORA, update_status(place)), (VELMORA, information(place))]
        for service, args in general:
            with self.subTest(place=label, method=args[2]):
                before = snapshot(self.tmp)
                self.assertGeneralFailure(self.run_bridge(*args), service)
                self.assertOnlyChanged(before)
        with self.subTest(place=label, method="GetAccounts"):
            before = snapshot(self.tmp)
            result = self.run_bridge(*accounts(place))
            self.assertRunning(result, EPLATI, "Response could not be written to output file")
            self.assertOnlyChanged(before)
        if known_before_sending:
            self.assertEqual(self.server.received, [], "a request went out")
        self.assertNotIn("/s/1", [request.path for request in self.server.received])

        # The parser's result file: the CSV files written before it stay.
        with self.subTest(place=label, method="ParseEracun result"):
            shutil.rmtree(self.path("out"), ignore_errors=True)
            before = snapshot(self.tmp)
            result = self.run_bridge(*parse(place, os.path.join("invoices", "r1.xml"), "out"))
            self.assertGeneralFailure(result, PARSER)
            self.assertEqual(self.read("out", "header.csv"), header_csv("R-1"))
            self.assertOnlyChanged(before, "out", os.path.join("out", "header.csv"),
                                   os.path.join("out", "body.csv"))
        # The parser's output folder: the failure goes into the result file.
        for method, code, start in (
                ("ParseEracun", 999, "Unknown error - "),
                ("ParseFolder", 200,
                 f"Output error - Failed to prepare output directory '{place}': ")):
            with self.subTest(place=label, method=f"{method} folder"):
                before = snapshot(self.tmp)
                result = self.run_bridge(*parse("result.txt", "invoices", place, method))
                self.assertRunning(result, PARSER)
                text = self.read("result.txt")
                self.assertTrue(text.startswith(
                    f"error_code: {code}\r\ndescription: {start}".encode()), text)
                self.assertOnlyChanged(before, "result.txt")

    def test_a_folder_nobody_may_write(self):
        if not (os.path.isdir("/sys") and unwritable_by_anyone("/sys")):
            self.skipTest("no folder here that even root cannot write")
        self.assertNothingWrittenTo("sysfs", "/sys/accbridge-out")

    def test_a_parent_that_is_a_file(self):
        self.assertNothingWrittenTo("parent is a file", self.path("afile", "out"))

    @unittest.skipIf(os.name == "posix" and os.geteuid() == 0,
                     "root writes into a read-only folder all the same")
    def test_a_read_only_folder(self):
        os.mkdir(self.path("readonly"))
        os.chmod(self.path("readonly"), 0o555)
        self.addCleanup(os.chmod, self.path("readonly"), 0o755)
        self.assertNothingWrittenTo("read-only folder", self.path("readonly", "out"))

    def test_a_csv_file_name_taken_by_a_folder(self):
        os.makedirs(self.path("out", "body.csv"))
        before = snapshot(self.tmp)
        result = self.run_bridge(*parse("result.txt", os.path.join("invoices", "r1.xml"), "out"))
        self.assertRunning(result, PARSER)
        self.assertTrue(self.read("result.txt").startswith(
            b"error_code: 200\r\ndescription: Output error - Error writing to CSV file: "))
        self.assertEqual(self.read("out", "header.csv"), header_csv("R-1"))
        self.assertEqual(os.listdir(self.path("out", "body.csv")), [])
        self.assertOnlyChanged(before, "result.txt", os.path.join("out", "header.csv"))

    @unittest.skipIf(harness.running_under_emulator(),
                     "wine reports writes to /dev/full as successful")
    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full here")
    def test_a_full_disk(self):
        place = "/dev/full"
        if os.geteuid() == 0:
            # Root could replace /dev/full itself, should a run ever rename a
            # file over its output; a node of the same device in the scratch
            # folder takes that risk instead.
            place = self.path("full")
            os.mknod(place, 0o666 | stat.S_IFCHR, os.stat("/dev/full").st_rdev)
        self.assertNothingWrittenTo("full disk", place, known_before_sending=False)
        # A device is written, never replaced by a file.
        self.assertTrue(stat.S_ISCHR(os.lstat(place).st_mode))


# A long body declared, the start of it sent, and the connection dropped.
accounts_cut_short = cut_short(b'{"accounts": [{"iban": "HR12')


def chunks_without_end(handler, received):
    """A chunked body whose last chunk never comes."""
    handler.send_response(200)
    handler.send_header("Transfer-Encoding", "chunked")
    handler.end_headers()
    handler.wfile.write(b"10\r\n0123456789abcdef\r\n")
    handler.wfile.flush()
    handler.close_connection = True


def hang_up(handler, received):
    """Reads the request and closes the connection without a word."""
    handler.close_connection = True


class Staller:
    """Route callables that stop answering until the test ends."""

    def __init__(self, test):
        self.release = threading.Event()
        test.addCleanup(self.release.set)

    def before_status(self, handler, received):
        self.release.wait(60)
        handler.close_connection = True

    def mid_body(self, handler, received):
        handler.send_response(200)
        handler.send_header("Content-Length", "1000")
        handler.end_headers()
        handler.wfile.write(b"the first bytes")
        handler.wfile.flush()
        self.release.wait(60)
        handler.close_connection = True


class BrokenTransferTest(FaultCase):
    def test_a_body_cut_short_ends_the_run_and_writes_nothing(self):
        self.write("out.txt", "earlier run")
        for name, reply in (("cut", accounts_cut_short), ("chunks", chunks_without_end),
                            ("hang-up", hang_up)):
            for path in ("/apis/v2/receive", "/api/v1/getaccounts", f"{UPDATES}/status",
                         f"{UPDATES}/downloadversion"):
                self.server.route(path, reply)
            for service, args in ((ERACUN, receive("out.txt")), (EPLATI, accounts("out.txt")),
                                  (VELMORA, update_status("out.txt")),
                                  (VELMORA, download("out.txt"))):
                with self.subTest(reply=name, method=args[2]):
                    before = snapshot(self.tmp)
                    self.assertGeneralFailure(self.run_bridge(*args), service)
                    # No part of the download is left beside the output either.
                    self.assertOnlyChanged(before)

    def test_a_statement_cut_short_is_reported_and_not_saved(self):
        self.server.json_route("/api/v1/getbankstatements", [
            {"format": "pdf", "downloadLink": f"{self.server.origin}/s/1"},
            {"format": "pdf", "downloadLink": f"{self.server.origin}/s/2"},
            {"format": "pdf", "downloadLink": f"{self.server.origin}/s/3"}])
        self.server.route("/s/1", Reply(200, b"%PDF-1 statement one"))
        self.server.route("/s/2", accounts_cut_short)
        before = snapshot(self.tmp)
        result = self.run_bridge(*statements("stm"))
        self.assertRunning(result, EPLATI, "File download failed for: 2")
        self.assertEqual(os.listdir(self.path("stm")), ["IZVOD_001.pdf"])
        self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"%PDF-1 statement one")
        self.assertNotIn("/s/3", [request.path for request in self.server.received])
        self.assertOnlyChanged(before, "stm", os.path.join("stm", "IZVOD_001.pdf"))


class StallTest(FaultCase):
    """The stall bound (ACCBRIDGE_STALL_TIMEOUT, 2 s here) ends a run whose
    server stops sending; the run's own time limit in the test only guards
    against a hang."""

    def test_a_server_that_stops_answering(self):
        # libcurl measures the stall over a few seconds' average, which the
        # request's own upload keeps up at first: each run ends some seconds
        # after the bound, far inside the test's limit.
        staller = Staller(self)
        self.write("out.txt", "earlier run")
        self.server.route("/apis/v2/receive", staller.before_status)
        self.server.route("/api/v1/getaccounts", staller.mid_body)
        self.server.route(f"{UPDATES}/downloadversion", staller.mid_body)
        runs = (("no answer", ERACUN, receive("out.txt")),
                ("stops mid-body", EPLATI, accounts("out.txt")),
                ("download stops mid-body", VELMORA, download("out.txt")))
        for name, service, args in runs:
            with self.subTest(reply=name):
                before = snapshot(self.tmp)
                result = self.run_bridge(*args, env=self.env(**STALL), timeout=60)
                self.assertGeneralFailure(result, service)
                self.assertOnlyChanged(before)

    def test_a_statement_link_that_never_answers(self):
        staller = Staller(self)
        self.server.json_route("/api/v1/getbankstatements",
                               [{"format": "pdf", "downloadLink": f"{self.server.origin}/s/1"}])
        self.server.route("/s/1", staller.before_status)
        result = self.run_bridge(*statements("stm"), env=self.env(**STALL), timeout=60)
        self.assertRunning(result, EPLATI, "File download failed for: 1")
        self.assertEqual(os.listdir(self.path("stm")), [])

    def test_a_server_that_accepts_and_never_speaks_tls(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        self.addCleanup(listener.close)
        origin = f"https://localhost:{listener.getsockname()[1]}"
        before = snapshot(self.tmp)
        result = self.run_bridge(*receive("out.txt"),
                                 env=self.env(ACCBRIDGE_ERACUN_ORIGIN=origin, **STALL),
                                 timeout=60)
        self.assertGeneralFailure(result, ERACUN)
        self.assertOnlyChanged(before)


class TlsFailureTest(FaultCase):
    """Servers whose identity cannot be verified: no request may reach them,
    and nothing may be written."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        certs = certificates()
        cls.impostors = {
            "untrusted CA": HttpsServer(certs.untrusted_cert, certs.untrusted_key),
            "wrong host": HttpsServer(certs.wrong_host_cert, certs.wrong_host_key),
            "expired": HttpsServer(certs.expired_cert, certs.expired_key),
        }

    @classmethod
    def tearDownClass(cls):
        for server in cls.impostors.values():
            server.close()
        super().tearDownClass()

    def test_api_calls_end_through_the_general_failure_path(self):
        self.write("out.txt", "earlier run")
        for name, impostor in self.impostors.items():
            impostor.reset()
            impostor.route("/apis/v2/receive", Reply(200, b"forged"))
            impostor.json_route("/api/v1/getaccounts", {"forged": True})
            impostor.route(f"{UPDATES}/downloadversion", Reply(200, b"forged update"))
            env = self.env(ACCBRIDGE_ERACUN_ORIGIN=impostor.origin,
                           ACCBRIDGE_EPLATI_ORIGIN=impostor.origin,
                           ACCBRIDGE_VELMORA_ORIGIN=impostor.origin)
            for service, args in ((ERACUN, receive("out.txt")), (EPLATI, accounts("out.txt")),
                                  (VELMORA, download("out.txt"))):
                with self.subTest(certificate=name, service=service):
                    before = snapshot(self.tmp)
                    result = self.run_bridge(*args, env=env)
                    self.assertGeneralFailure(result, service)
                    self.assertOnlyChanged(before)
            self.assertEqual(impostor.received, [])

    def test_a_statement_link_to_an_impostor_is_a_failed_download(self):
        for name, impostor in self.impostors.items():
            impostor.reset()
            impostor.route("/s/1", Reply(200, b"forged statement"))
            self.server.json_route("/api/v1/getbankstatements", [
                {"format": "pdf", "downloadLink": f"{self.server.origin}/s/0"},
                {"format": "pdf", "downloadLink": f"{impostor.origin}/s/1"}])
            self.server.route("/s/0", Reply(200, b"genuine"))
            with self.subTest(certificate=name):
                shutil.rmtree(self.path("stm"), ignore_errors=True)
                result = self.run_bridge(*statements("stm"))
                self.assertRunning(result, EPLATI, "File download failed for: 2")
                self.assertEqual(os.listdir(self.path("stm")), ["IZVOD_001.pdf"])
            self.assertEqual(impostor.received, [])


class LargeAnswerTest(FaultCase):
    """An answer of 300 MiB, streamed by the server in 1 MiB writes: as text
    held in memory and written with CR LF line ends (Ping), and as a download
    written while it arrives (downloadVersion). Both must land whole; each
    run's peak memory is printed and bounded."""

    SIZE = 300 * 1024 * 1024
    MIB = 1024 * 1024
    LINE = b"".join(b"%07d the quick brown fox jumps over the lazy dog %s\n" % (n, b"x" * 29)
                    for n in range(1024))[:65536]
    BLOCK = LINE * 16

    def stream(self, handler, received):
        handler.send_response(200)
        handler.send_header("Content-Type", "text/plain; charset=utf-8")
        handler.send_header("Content-Length", str(self.SIZE))
        handler.end_headers()
        for _ in range(self.SIZE // len(self.BLOCK)):
            handler.wfile.write(self.BLOCK)

    def run_measured(self, *args):
        """The run's result and its own peak resident memory in bytes."""
        out = open(self.path("stdout"), "w+b")
        err = open(self.path("stderr"), "w+b")
        self.addCleanup(out.close)
        self.addCleanup(err.close)
        process = subprocess.Popen(harness.binary_command() + list(args), stdout=out,
                                   stderr=err, env=self.env(), cwd=self.tmp)
        deadline = time.monotonic() + 600
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                process.kill()
                self.fail("the run did not end")
            time.sleep(0.05)
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        result = harness.Result(out.read(), err.read(), process.returncode)
        self.assertNoSanitizerReport(result.stderr)
        os.remove(self.path("stdout"))
        os.remove(self.path("stderr"))
        return result, usage.ru_maxrss * 1024

    def assertWhole(self, name, block):
        blocks = self.SIZE // len(self.BLOCK)
        self.assertEqual(os.path.getsize(self.path(name)), len(block) * blocks)
        with open(self.path(name), "rb") as f:
            for index in range(blocks):
                if f.read(len(block)) != block:
                    self.fail(f"block {index} of {name} differs")

    def assertPeakBelow(self, label, peak, bound):
        print(f"\n{label}: peak resident memory {peak // self.MIB} MiB")
        if harness.running_under_emulator():
            return  # the emulator's own memory counts too
        if harness.sanitized_build():
            return  # shadow memory and the freed-memory quarantine count too
        self.assertLess(peak, bound)

    def test_a_300_mib_text_answer_is_written_completely(self):
        self.server.route("/apis/v2/ping", self.stream)
        result, peak = self.run_measured(ERACUN, "-method", "Ping", "-o", "big.txt")
        self.assertRunning(result, ERACUN)
        self.assertWhole("big.txt", self.BLOCK.replace(b"\n", b"\r\n"))
        # The body once, and pieces of its CR LF form.
        self.assertPeakBelow("300 MiB text answer", peak, self.SIZE + 100 * self.MIB)

    def test_a_300_mib_download_is_written_completely(self):
        self.server.route(f"{UPDATES}/downloadversion", self.stream)
        result, peak = self.run_measured(*download("update.zip"))
        self.assertRunning(result, VELMORA)
        self.assertWhole("update.zip", self.BLOCK)
        self.assertPeakBelow("300 MiB download", peak, 64 * self.MIB)


class BrokenTextTest(FaultCase):
    """Bodies with NUL bytes and byte sequences that are not UTF-8."""

    # Stray bytes, a truncated sequence, an encoded surrogate, a code point
    # above U+10FFFF, and a valid letter.
    RAW = b"ok\x00mid\xff\xfe end \xc3( \xed\xa0\x80 \xf4\x90\x80\x80 \xc4\x8d\nline\x00\n"
    # Each maximal broken subsequence becomes one U+FFFD, as Python's decoder
    # does it; NUL bytes stay.
    TEXT = RAW.decode("utf-8", "replace").replace("\n", "\r\n").encode("utf-8")

    def test_a_text_answer_keeps_nul_bytes_and_replaces_broken_sequences(self):
        for content_type in ("text/plain; charset=utf-8", None):
            self.server.route("/apis/v2/receive", Reply(200, self.RAW, {"Content-Type": content_type}))
            with self.subTest(content_type=content_type):
                before = snapshot(self.tmp)
                self.assertRunning(self.run_bridge(*receive("out.txt")), ERACUN)
                self.assertEqual(self.read("out.txt"), self.TEXT)
                self.assertOnlyChanged(before, "out.txt")

    def test_json_answers_that_are_not_json_text(self):
        broken = {
            "raw NUL": INBOX_ANSWER[:-2] + b"\x00}]",
            "broken UTF-8": INBOX_ANSWER.replace(b"Ele1", b"El\xff1"),
            "NUL before the end": INBOX_ANSWER + b"\x00[1]",
        }
        self.write("out.csv", "earlier run")
        self.write("out.xml", "earlier run")
        for name, body in broken.items():
            self.server.route("/apis/v2/queryinbox", Reply(200, body, JSON_TYPE))
            self.server.route("/api/v1/getaccounts", Reply(200, body, JSON_TYPE))
            with self.subTest(body=name):
                before = snapshot(self.tmp)
                self.assertGeneralFailure(self.run_bridge(*inbox("out.csv")), ERACUN)
                result = self.run_bridge(*accounts("out.xml"))
                self.assertRunning(result, EPLATI, "Response could not be parsed to JSON")
                self.assertOnlyChanged(before)

    def test_escaped_nul_characters_inside_json_strings(self):
        answer = json.dumps([{**{key: f"{key[:3]}1" for key in INBOX_KEYS},
                              "Note": "a\x00b"}]).encode()
        self.assertIn(b"\\u0000", answer)
        self.server.route("/apis/v2/queryinbox", Reply(200, answer, JSON_TYPE))
        self.assertRunning(self.run_bridge(*inbox("out.csv")), ERACUN)
        self.assertEqual(self.read("out.csv").split(b"\r\n")[1].split(b";")[-1], b"a\x00b")

        # XML 1.0 cannot carry U+0000: no document, and the old file stays.
        self.write("out.xml", "earlier run")
        self.server.json_route("/api/v1/getaccounts", {"note": "a\x00b"})
        result = self.run_bridge(*accounts("out.xml"))
        self.assertRunning(result, EPLATI, "Response could not be parsed to XML")
        self.assertEqual(self.read("out.xml"), b"earlier run")

    def test_an_error_answer_with_broken_text_is_written_as_text(self):
        self.server.route("/apis/v2/queryinbox", Reply(500, self.RAW, JSON_TYPE))
        self.assertRunning(self.run_bridge(*inbox("out.csv")), ERACUN)
        self.assertEqual(self.read("out.csv"), self.TEXT)

    def test_update_answers_with_broken_text(self):
        self.server.route(f"{UPDATES}/status",
                          Reply(200, self.RAW, {"Content-Type": "text/plain; charset=utf-8"}))
        self.server.route(f"{UPDATES}/downloadversion", Reply(200, self.RAW))
        self.assertRunning(self.run_bridge(*update_status("status.txt")), VELMORA)
        self.assertEqual(self.read("status.txt"), self.TEXT)
        self.assertRunning(self.run_bridge(*download("update.zip")), VELMORA)
        self.assertEqual(self.read("update.zip"), self.RAW)

        self.write("info.txt", "earlier run")
        for body in (b'{"type": "full", "number": "2\xff", "file": "u.zip"}',
                     b'{"type": "full", "number": 1, "file": "u.zip"}\x00'):
            self.server.route(f"{UPDATES}/informationversion", Reply(200, body, JSON_TYPE))
            with self.subTest(body=body):
                before = snapshot(self.tmp)
                self.assertGeneralFailure(self.run_bridge(*information("info.txt")), VELMORA)
                self.assertOnlyChanged(before)

    def test_invoices_with_nul_bytes_or_broken_text_are_input_errors(self):
        good = invoice("R-9", [("1", "Čavao")]).encode("utf-8")
        documents = {
            "raw NUL": good.replace(b"R-9", b"R\x00-9"),
            "NUL after the end": good + b"\x00",
            "broken UTF-8": good.replace(b"\xc4\x8c", b"\xc4("),
            "Latin-2 bytes declared as UTF-8": good.replace("Čavao".encode(), "Čavao".encode("windows-1250")),
            "reference to U+0000": good.replace(b"R-9", b"R&#0;9"),
        }
        for name, document in documents.items():
            with self.subTest(document=name):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                self.write("bad.xml", document)
                before = snapshot(self.tmp)
                self.assertRunning(self.run_bridge(*parse("result.txt", "bad.xml", "out")), PARSER)
                self.assertTrue(self.read("result.txt").startswith(
                    b"error_code: 100\r\ndescription: Input error - "
                    b"Error reading or parsing XML file: "))
                self.assertEqual(os.listdir(self.path("out")), [])
                self.assertOnlyChanged(before, "result.txt", "out")

    def test_statements_are_saved_byte_for_byte(self):
        self.server.json_route("/api/v1/getbankstatements",
                               [{"format": "x", "downloadLink": f"{self.server.origin}/s/1"}])
        self.server.route("/s/1", Reply(200, self.RAW, {"Content-Type": "text/plain; charset=utf-8"}))
        self.assertRunning(self.run_bridge(*statements("stm")), EPLATI)
        self.assertEqual(self.read("stm", "IZVOD_001.txt"), self.RAW)

    def test_an_uploaded_document_with_nul_bytes_and_one_that_is_not_utf8(self):
        # (Not "nul.xml": Windows takes that name for its null device.)
        self.write("zero-byte.xml", b"<Invoice>\x00</Invoice>\r\n")
        self.write("latin2.xml", "<Invoice>Račun</Invoice>".encode("windows-1250"))
        for name, sent in (("zero-byte.xml", "<Invoice>\x00</Invoice>\n"),
                           ("latin2.xml", "latin2.xml")):
            with self.subTest(document=name):
                self.server.reset()
                self.server.route("/apis/v2/send", Reply(400, b"rejected"))
                result = self.run_bridge(ERACUN, "-method", "Send", "-o", "out.txt",
                                         "-file", name, *ERACUN_CREDENTIALS)
                self.assertRunning(result, ERACUN)
                [request] = self.server.received
                self.assertEqual(request.json()[0], ("file", sent))


class LongArgumentVectorTest(FaultCase):
    """10,000 elements. They are one or two characters long, so that the
    Windows command line (32,767 characters) can carry them too."""

    FILLER = [("-x" if n % 2 else "y") for n in range(10000)]

    def test_names_are_found_among_ten_thousand_elements(self):
        self.server.route("/apis/v2/queryinbox", Reply(200, INBOX_ANSWER, JSON_TYPE))
        for where in ("before", "after"):
            core = inbox("out.csv") + ["-From", "1"]
            args = self.FILLER + core if where == "before" else core + self.FILLER
            with self.subTest(filler=where):
                self.server.reset()
                self.server.route("/apis/v2/queryinbox", Reply(200, INBOX_ANSWER, JSON_TYPE))
                self.assertEqual(len(args), 10000 + len(core))
                before = snapshot(self.tmp)
                self.assertRunning(self.run_bridge(*args), ERACUN)
                self.assertEqual(self.read("out.csv"), INBOX_CSV)
                [request] = self.server.received
                self.assertEqual(request.json(), [("Username", "u"), ("Password", "p"),
                                                  ("CompanyId", "1"), ("SoftwareId", "s"),
                                                  ("From", "1")])
                self.assertOnlyChanged(before, "out.csv")

    def test_a_parser_run_among_ten_thousand_elements(self):
        args = self.FILLER + parse("result.txt", os.path.join("invoices", "r1.xml"), "out")
        before = snapshot(self.tmp)
        self.assertRunning(self.run_bridge(*args), PARSER)
        self.assertEqual(self.read("result.txt"), b"OK")
        self.assertEqual(self.read("out", "header.csv"), header_csv("R-1"))
        self.assertOnlyChanged(before, "result.txt", "out", os.path.join("out", "header.csv"),
                               os.path.join("out", "body.csv"))

    def test_ten_thousand_elements_without_a_service(self):
        before = snapshot(self.tmp)
        result = self.run_bridge(*self.FILLER)
        self.assertOutcome(result)
        self.assertOnlyChanged(before)

    def test_a_missing_parameter_among_ten_thousand_elements(self):
        args = [ERACUN, "-method", "Receive", "-o", "out.txt", *ERACUN_CREDENTIALS, *self.FILLER]
        self.assertRunning(self.run_bridge(*args), ERACUN, "Missing input argument: ElectronicId")
        self.assertEqual(self.server.received, [])


@unittest.skipIf(harness.running_under_emulator(),
                 "Windows arguments are UTF-16 and always convert to UTF-8")
class ArgumentBytesTest(FaultCase):
    """An argument that is not UTF-8 text cannot go into a JSON body as it is:
    the run stops before any request and never shows the value."""

    def test_a_body_value_that_is_not_utf8_sends_nothing(self):
        self.server.json_route("/api/v1/getaccounts", {"accounts": []})
        self.server.route("/apis/v2/queryinbox", Reply(200, INBOX_ANSWER, JSON_TYPE))
        secret = b"tajna-\xc4-lozinka"
        cases = [
            (EPLATI, [EPLATI, "-method", "GetAccounts", "-o", "out.xml", "-username", "u",
                      "-password", secret, "-companyId", "c", "-softwareId", "s"]),
            (EPLATI, accounts("out.xml") + ["-debtorAccount", b"HR12\xff" + secret]),
            (ERACUN, inbox("out.csv") + ["-From", secret]),
        ]
        for service, args in cases:
            with self.subTest(args=args[2:4]):
                self.server.reset()
                before = snapshot(self.tmp)
                result = self.run_bridge(*args)
                self.assertGeneralFailure(result, service)
                self.assertIn(b"is not valid UTF-8 text", result.stderr)
                self.assertNotIn(b"tajna", result.stdout + result.stderr)
                self.assertEqual(self.server.received, [])
                self.assertOnlyChanged(before)


class CroatianNamesTest(FaultCase):
    """File and folder names with Croatian letters and spaces, as given on
    the command line in UTF-8."""

    def test_outputs_land_under_their_exact_names(self):
        folder = "Računi čćžšđ ČĆŽŠĐ"
        os.mkdir(self.path(folder))
        self.server.route("/apis/v2/receive", Reply(200, b"text\n"))
        self.server.route("/apis/v2/queryinbox", Reply(200, INBOX_ANSWER, JSON_TYPE))
        self.server.json_route("/api/v1/getaccounts", {"ok": True})
        self.server.json_route("/api/v1/getbankstatements",
                               [{"format": "pdf", "downloadLink": f"{self.server.origin}/s/1"}])
        self.server.route("/s/1", Reply(200, b"%PDF"))
        self.server.route(f"{UPDATES}/downloadversion", Reply(200, b"PK update"))
        runs = [
            (ERACUN, receive(os.path.join(folder, "izlaz 1 ž.txt")), b"text\r\n"),
            (ERACUN, inbox(os.path.join(folder, "ulazni računi.csv")), INBOX_CSV),
            (EPLATI, accounts(os.path.join(folder, "Šibenik račun.xml")), None),
            (VELMORA, download(os.path.join(folder, "nova verzija đ.zip")), b"PK update"),
        ]
        for service, args, content in runs:
            with self.subTest(output=args[4]):
                before = snapshot(self.tmp)
                self.assertRunning(self.run_bridge(*args), service)
                if content is not None:
                    self.assertEqual(self.read(args[4]), content)
                else:
                    self.assertTrue(self.read(args[4]).startswith(b"<?xml"))
                self.assertOnlyChanged(before, args[4])

        statements_folder = os.path.join(folder, "Izvodi Đurđevac")
        before = snapshot(self.tmp)
        self.assertRunning(self.run_bridge(*statements(statements_folder)), EPLATI)
        self.assertEqual(self.read(statements_folder, "IZVOD_001.pdf"), b"%PDF")
        self.assertOnlyChanged(before, statements_folder,
                               os.path.join(statements_folder, "IZVOD_001.pdf"))
        self.assertEqual(sorted(os.listdir(self.path(folder))),
                         sorted(["izlaz 1 ž.txt", "ulazni računi.csv", "Šibenik račun.xml",
                                 "nova verzija đ.zip", "Izvodi Đurđevac"]))

    def test_invoices_and_folders_under_croatian_names(self):
        source = os.path.join("Ulazni računi čćž", "račun đ 1.xml")
        self.write(source, invoice("R-1", [("1", "Šaraf")]))
        self.write(os.path.join("Ulazni računi čćž", "Račun Š 2.XML"), invoice("R-2"))
        result_file = "rezultat ž.txt"
        runs = [
            (parse(result_file, source, os.path.join("Izlaz ĐŠ", "mapa 1")),
             os.path.join("Izlaz ĐŠ", "mapa 1")),
            (parse(result_file, "Ulazni računi čćž", "Izlaz svih č", "ParseFolder"),
             "Izlaz svih č"),
        ]
        for args, output_dir in runs:
            with self.subTest(method=args[2]):
                self.assertRunning(self.run_bridge(*args), PARSER)
                self.assertEqual(self.read(result_file), b"OK")
        self.assertEqual(self.read("Izlaz ĐŠ", "mapa 1", "header.csv"), header_csv("R-1"))
        self.assertEqual(self.read("Izlaz ĐŠ", "mapa 1", "body.csv"), body_csv(("1", "Šaraf")))
        self.assertEqual(sorted(os.listdir(self.path("Izlaz svih č"))),
                         ["Račun Š 2", "inputFileList.txt", "račun đ 1"])
        self.assertEqual(self.read("Izlaz svih č", "Račun Š 2", "header.csv"), header_csv("R-2"))
        listed = self.read("Izlaz svih č", "inputFileList.txt").decode("utf-8").split("\r\n")
        self.assertEqual(sorted(listed[:-1]), sorted(
            native_path(self.path("Ulazni računi čćž", name))
            for name in ("račun đ 1.xml", "Račun Š 2.XML")))
        self.assertEqual(listed[-1], "")

    def test_an_uploaded_document_under_a_croatian_name(self):
        name = os.path.join("Dokumenti čć", "Račun br 1 ž.xml")
        self.write(name, "<Invoice>Đak</Invoice>\r\n")
        self.server.route("/apis/v2/send", Reply(400, b"rejected"))
        result = self.run_bridge(ERACUN, "-method", "Send", "-o", "odgovor č.txt", "-file", name,
                                 *ERACUN_CREDENTIALS)
        self.assertRunning(result, ERACUN)
        [request] = self.server.received
        self.assertEqual(request.json()[0], ("file", "<Invoice>Đak</Invoice>\n"))
        self.assertEqual(self.read("odgovor č.txt"), b"rejected")


if __name__ == "__main__":
    unittest.main()
