"""The three endings of Send, told apart by standard output and the exit
status alone: nothing sent (the general failure path), sent and written, and
sent (or possibly sent) without the result in the output file. A caller that
sends again only after the first never sends a document twice."""

import glob
import json
import os
import re
import stat
import threading

from harness import E2ETestCase, Reply, cut_short, running_under_emulator, unused_port

ERACUN = "-api_eracun"
RUNNING = f"Running {ERACUN} "
CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
JSON_TYPE = {"Content-Type": "application/json; charset=utf-8"}
SEND = "/apis/v2/send"
SENT_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
             "StatusName", "RecipientBusinessNumber", "RecipientBusinessUnit",
             "RecipientBusinessName", "Created", "Sent", "Modified", "Delivered"]
SENT = json.dumps({key: f"{key[:3]}7" for key in SENT_KEYS}).encode()
POSSIBLY_SENT = "Document possibly sent, no response received"
SAVED = re.compile(rb"Document sent, response saved to: (.+)\r\n")
STALL = {"ACCBRIDGE_STALL_TIMEOUT": "2"}


def reset_after_request(handler, received):
    """Reads the whole request, then drops the connection without a word."""
    handler.close_connection = True


class Staller:
    def __init__(self, test):
        self.release = threading.Event()
        test.addCleanup(self.release.set)

    def __call__(self, handler, received):
        self.release.wait(60)
        handler.close_connection = True


class SendCase(E2ETestCase):
    def send(self, output="out.csv", env=None, **run):
        document = self.write("racun.xml", "<Invoice/>\r\n")
        return self.run_bridge(ERACUN, "-method", "Send", "-o", output, "-file", document,
                               *CREDENTIALS, env=env, **run)

    def sends(self):
        return [request for request in self.server.received if request.path == SEND]


class NothingSentTest(SendCase):
    def test_an_output_known_to_be_unwritable_sends_nothing(self):
        self.server.route(SEND, Reply(200, SENT, JSON_TYPE))
        self.write("afile", "a file where a folder is expected")
        os.mkdir(self.path("folder"))
        places = [("missing folder", self.path("missing", "out.csv")),
                  ("parent is a file", self.path("afile", "out.csv")),
                  ("a folder", self.path("folder")),
                  ("name too long", self.path("n" * 300 + ".csv"))]
        if os.name == "posix" and not running_under_emulator():
            os.mkfifo(self.path("fifo"))
            places.append(("a pipe nobody reads", self.path("fifo")))
        for label, output in places:
            with self.subTest(label):
                self.server.reset()
                self.server.route(SEND, Reply(200, SENT, JSON_TYPE))
                result = self.send(output, timeout=60)
                self.assertGeneralFailure(result, ERACUN)
                self.assertEqual(self.sends(), [], "the document went out")

    def test_a_server_never_reached_is_nothing_sent(self):
        env = self.env(ACCBRIDGE_ERACUN_ORIGIN=f"https://localhost:{unused_port()}")
        self.assertGeneralFailure(self.send(env=env), ERACUN)


class SentAndWrittenTest(SendCase):
    def test_the_result_replaces_the_output(self):
        self.write("out.csv", "earlier run")
        self.server.route(SEND, Reply(200, SENT, JSON_TYPE))
        result = self.send()
        self.assertOutcome(result, RUNNING)
        self.assertTrue(self.read("out.csv").startswith(b"ElectronicId;DocumentNr;"))
        self.assertEqual(len(self.sends()), 1)


class SentWithoutResultTest(SendCase):
    def assertSavedBeside(self, result, expected_body):
        """The answer arrived and was saved: the line names the file."""
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertTrue(result.stdout.startswith(f"{RUNNING}\r\n".encode()), result.stdout)
        match = SAVED.fullmatch(result.stdout[len(RUNNING) + 2:])
        self.assertIsNotNone(match, result.stdout)
        saved = match.group(1).decode()
        if running_under_emulator() and saved.startswith("Z:\\"):
            saved = saved[2:].replace("\\", "/")  # wine's drive Z: is the root
        self.assertTrue(os.path.isabs(saved), saved)
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), expected_body)
        return saved

    def test_an_answer_cut_reset_or_stalled_after_the_upload(self):
        staller = Staller(self)
        replies = [("cut short", cut_short(SENT[:20])),
                   ("reset after the request", reset_after_request),
                   ("stalled", staller)]
        for label, reply in replies:
            with self.subTest(label):
                self.server.reset()
                self.server.route(SEND, reply)
                self.write("out.csv", "earlier run")
                result = self.send(env=self.env(**STALL), timeout=90)
                self.assertOutcome(result, RUNNING, POSSIBLY_SENT)
                self.assertEqual(len(self.sends()), 1)
                self.assertEqual(self.read("out.csv"), b"earlier run")
                self.assertEqual(glob.glob(self.path("~accbridge-*")), [])

    def test_a_200_answer_that_is_not_json_is_saved_beside_the_output(self):
        self.write("out.csv", "earlier run")
        self.server.route(SEND, Reply(200, b"OK, queued", {"Content-Type": "text/plain"}))
        saved = self.assertSavedBeside(self.send(), b"OK, queued")
        self.assertEqual(os.path.dirname(saved), os.path.realpath(self.tmp))
        self.assertEqual(self.read("out.csv"), b"earlier run")

    def test_an_output_that_refuses_the_bytes_keeps_the_answer_elsewhere(self):
        if os.name != "posix" or running_under_emulator():
            self.skipTest("needs a device that refuses writes")
        place = "/dev/full"
        if os.geteuid() == 0:
            # Root could create files in /dev; a node of the same device in
            # the scratch folder keeps the saved answer here.
            place = self.path("full")
            os.mknod(place, 0o666 | stat.S_IFCHR, os.stat("/dev/full").st_rdev)
        self.server.route(SEND, Reply(200, SENT, JSON_TYPE))
        saved = self.assertSavedBeside(self.send(place), SENT)
        self.assertEqual(len(self.sends()), 1)
        self.assertTrue(stat.S_ISCHR(os.lstat(place).st_mode))
        self.addCleanup(lambda: os.path.exists(saved) and os.remove(saved))

    def test_a_refused_answer_that_cannot_be_written_is_saved_too(self):
        # A 400 answer goes to the output as text; when that fails, the
        # caller must still learn what the service said.
        if os.name != "posix" or running_under_emulator():
            self.skipTest("needs a device that refuses writes")
        place = self.path("full")
        os.mknod(place, 0o666 | stat.S_IFCHR, os.stat("/dev/full").st_rdev) \
            if os.geteuid() == 0 else self.skipTest("makes a device node: needs root")
        self.server.route(SEND, Reply(400, b'{"Message": "invalid"}', JSON_TYPE))
        self.assertSavedBeside(self.send(place), b'{"Message": "invalid"}')
