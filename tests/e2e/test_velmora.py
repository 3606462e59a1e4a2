"""The update service: ping, status, downloadVersion and informationVersion."""

import json
import os
import unittest

from harness import E2ETestCase, Reply, running_under_emulator

VELMORA = "-api_velmora"
RUNNING = f"Running {VELMORA} "
BASE = "/velmora_update/api/v1"
OLD = b"old content\r\n"
INFO = {"type": "full", "number": "2.5.1", "file": "update.zip"}
INFO_FILE = b"TYPE:full\r\nNUMBER:2.5.1\r\nFILE:update.zip"
# The code page a build for other systems writes the information file in.
# A Windows build takes the system's, which under Wine follows the locale.
ANSI = os.environ.get("ACCBRIDGE_TEST_ANSI_CODEPAGE", "WINDOWS-1250").lower().replace("cp", "windows-")
WINE_LOCALES = {"windows-1250": "hr_HR.UTF-8", "windows-1252": "en_US.UTF-8"}


def interim_only(status):
    """HTTP has no final status below 200: a 1xx line is an interim answer.
    A server that sends one and hangs up has given no response at all."""
    def answer(handler, received):
        handler.wfile.write(f"HTTP/1.1 {status} Odd\r\n\r\n".encode("ascii"))
        handler.wfile.flush()
        handler.close_connection = True
    return answer


def cut_after(sent, announced, status=200):
    """Announces `announced` bytes, sends `sent` of them and hangs up."""
    def answer(handler, received):
        handler.send_response(status)
        handler.send_header("Content-Length", str(announced))
        handler.end_headers()
        handler.wfile.write(b"n" * sent)
        handler.wfile.flush()
        handler.close_connection = True
    return answer


class VelmoraTestCase(E2ETestCase):
    def velmora(self, method, *more, output="out.bin", env=None):
        return self.run_bridge(VELMORA, "-method", method, "-o", output, *more, env=env)

    def info_route(self, value, status=200, content_type="application/json; charset=utf-8"):
        body = value if isinstance(value, bytes) else json.dumps(value, ensure_ascii=False).encode()
        self.server.route(f"{BASE}/informationversion",
                          Reply(status, body, {"Content-Type": content_type}))

    def with_code_page(self, code_page):
        """An environment in which the ANSI code page is `code_page`."""
        if running_under_emulator():
            return self.env(LANG=WINE_LOCALES[code_page], LC_ALL=WINE_LOCALES[code_page])
        if ANSI != code_page:
            self.skipTest(f"this build writes {ANSI}")
        return self.env()

    def assertNoStrayFiles(self, *expected):
        self.assertEqual(sorted(os.listdir(self.tmp)), sorted(expected))


class StatusRuleTest(VelmoraTestCase):
    """What each method makes of each status: 200 to 498 reach ping and status,
    200 to 298 reach downloadVersion and informationVersion."""

    STATUSES = (200, 298, 299, 404, 498, 499, 500)

    def run_with_status(self, method, route, status, *more):
        self.server.route(f"{BASE}/{route}", Reply(status, json.dumps(INFO).encode()))
        self.write("out.bin", OLD)
        return self.velmora(method, *more)

    def test_ping_prints_the_status_it_accepts(self):
        for status in self.STATUSES:
            with self.subTest(status=status):
                self.server.route(f"{BASE}/ping", Reply(status, b"pong"))
                result = self.velmora("ping", output="never.txt")
                if status <= 498:
                    self.assertOutcome(result, RUNNING, str(status))
                else:
                    self.assertOutcome(result, RUNNING, f"Request failed with status: {status}")
                self.assertNoStrayFiles()

    def test_status_writes_the_answer_it_accepts(self):
        for status in self.STATUSES:
            with self.subTest(status=status):
                result = self.run_with_status("status", "status", status, "-version", "1", "-oib", "2")
                if status <= 498:
                    self.assertOutcome(result, RUNNING)
                    self.assertEqual(self.read("out.bin"), json.dumps(INFO).encode())
                else:
                    self.assertOutcome(result, RUNNING, f"Request failed with status: {status}")
                    self.assertEqual(self.read("out.bin"), OLD)
                self.assertNoStrayFiles("out.bin")

    def test_download_and_information_write_only_a_success(self):
        for method, route, written in (("downloadVersion", "downloadversion", json.dumps(INFO).encode()),
                                       ("informationVersion", "informationversion", INFO_FILE)):
            for status in self.STATUSES:
                with self.subTest(method=method, status=status):
                    result = self.run_with_status(method, route, status)
                    if status <= 298:
                        self.assertOutcome(result, RUNNING)
                        self.assertEqual(self.read("out.bin"), written)
                    else:
                        self.assertOutcome(result, RUNNING, f"Request failed with status: {status}")
                        self.assertEqual(self.read("out.bin"), OLD)
                    self.assertNoStrayFiles("out.bin")

    def test_status_below_200_is_no_response(self):
        for method, route in (("ping", "ping"), ("status", "status"),
                              ("downloadVersion", "downloadversion"),
                              ("informationVersion", "informationversion")):
            with self.subTest(method=method):
                self.server.route(f"{BASE}/{route}", interim_only(199))
                self.write("out.bin", OLD)
                result = self.velmora(method, "-version", "1", "-oib", "2")
                self.assertGeneralFailure(result, VELMORA)
                self.assertEqual(self.read("out.bin"), OLD)
                self.assertNoStrayFiles("out.bin")


class RequestsTest(VelmoraTestCase):
    def test_each_method_sends_its_request(self):
        cases = [
            ("ping", [], "GET", "ping", b""),
            ("status", ["-oib", "12345678901", "-version", "2.5.0"], "POST", "status",
             b'{"version":"2.5.0","oib":"12345678901"}'),
            ("downloadVersion", ["-oib", "x"], "POST", "downloadversion", b"{}"),
            ("informationVersion", ["-version", "x"], "POST", "informationversion", b"{}"),
        ]
        for method, more, verb, route, body in cases:
            with self.subTest(method=method):
                self.server.reset()
                self.info_route(INFO)
                self.server.route(f"{BASE}/{route}", Reply(200, json.dumps(INFO).encode()))
                self.velmora(method, *more)
                [received] = self.server.received
                self.assertEqual((received.method, received.path, received.body),
                                 (verb, f"{BASE}/{route}", body))
                if verb == "POST":
                    self.assertEqual(received.header("Content-Type"), "application/json")

    def test_ping_without_output_sends_nothing(self):
        result = self.run_bridge(VELMORA, "-method", "ping")
        self.assertOutcome(result, RUNNING, "Output argument missing")
        self.assertEqual(self.server.received, [])

    def test_status_without_oib_sends_nothing(self):
        for more in (["-version", "1"], ["-version", "1", "-oib"]):
            with self.subTest(more=more):
                result = self.velmora("status", *more)
                self.assertOutcome(result, RUNNING, "Missing input argument: oib")
        result = self.velmora("status", "-oib", "1")
        self.assertOutcome(result, RUNNING, "Missing input argument: version")
        self.assertEqual(self.server.received, [])
        self.assertNoStrayFiles()

    def test_status_writes_an_error_answer_as_text(self):
        self.server.route(f"{BASE}/status", Reply(404, b"unknown version\nsee log"))
        result = self.velmora("status", "-version", "9", "-oib", "1", output="status.txt")
        self.assertOutcome(result, RUNNING)
        self.assertEqual(self.read("status.txt"), b"unknown version\r\nsee log")

    def test_method_names_match_case(self):
        result = self.velmora("DownloadVersion")
        self.assertOutcome(result, RUNNING, "Method not supported")
        self.assertEqual(self.server.received, [])


class InformationFileTest(VelmoraTestCase):
    def test_values_are_written_in_their_text_form(self):
        cases = [
            (INFO, INFO_FILE),
            ({"file": "update.zip", "extra": 1, "number": 7, "type": "full"},
             b"TYPE:full\r\nNUMBER:7\r\nFILE:update.zip"),
            ({"type": None, "number": 2.50, "file": ["a", True]},
             b"TYPE:None\r\nNUMBER:2.5\r\nFILE:['a', True]"),
            ({"type": "", "number": "", "file": ""}, b"TYPE:\r\nNUMBER:\r\nFILE:"),
        ]
        for answer, expected in cases:
            with self.subTest(answer=answer):
                self.info_route(answer)
                result = self.velmora("informationVersion", output="info.txt")
                self.assertOutcome(result, RUNNING)
                self.assertEqual(self.read("info.txt"), expected)

    def test_croatian_letters_are_written_in_the_ansi_code_page(self):
        env = self.with_code_page("windows-1250")
        self.info_route({"type": "č", "number": "ČćĆšŠđĐžŽ", "file": "nadogradnja €.zip"})
        result = self.velmora("informationVersion", output="info.txt", env=env)
        self.assertOutcome(result, RUNNING)
        self.assertEqual(self.read("info.txt"),
                         b"TYPE:\xe8\r\nNUMBER:\xc8\xe6\xc6\x9a\x8a\xf0\xd0\x9e\x8e\r\n"
                         b"FILE:nadogradnja \x80.zip")

    def test_a_character_outside_the_code_page_leaves_an_empty_file(self):
        # Each has a look-alike (n, c) that a best-fit conversion would write.
        cases = [("windows-1250", "Españ"), ("windows-1250", "漢"), ("windows-1252", "č")]
        for code_page, value in cases:
            with self.subTest(code_page=code_page, value=value):
                env = self.with_code_page(code_page)
                self.write("info.txt", OLD)
                self.info_route({"type": "full", "number": "1", "file": value})
                result = self.velmora("informationVersion", output="info.txt", env=env)
                self.assertGeneralFailure(result, VELMORA)
                self.assertEqual(self.read("info.txt"), b"")

    def test_an_answer_without_the_three_members_touches_no_file(self):
        cases = [
            {"type": "full", "number": "1"},
            [INFO],
            b"TYPE:full",
            b"",
            b'{"type": "full", "number": 1e999e5, "file": "f"}',
        ]
        for answer in cases:
            with self.subTest(answer=answer):
                self.info_route(answer)
                result = self.velmora("informationVersion", output="info.txt")
                self.assertGeneralFailure(result, VELMORA)
                self.assertNoStrayFiles()
        self.write("info.txt", OLD)
        self.info_route({"type": "full"})
        self.assertGeneralFailure(self.velmora("informationVersion", output="info.txt"), VELMORA)
        self.assertEqual(self.read("info.txt"), OLD)

    def test_answer_in_a_declared_charset(self):
        env = self.with_code_page("windows-1250")
        body = '{"type": "č", "number": 1, "file": "f"}'.encode("iso-8859-2")
        self.info_route(body, content_type="application/json; charset=ISO-8859-2")
        result = self.velmora("informationVersion", output="info.txt", env=env)
        self.assertOutcome(result, RUNNING)
        self.assertEqual(self.read("info.txt"), b"TYPE:\xe8\r\nNUMBER:1\r\nFILE:f")


class DownloadTest(VelmoraTestCase):
    def route_download(self, reply):
        self.server.route(f"{BASE}/downloadversion", reply)

    def test_the_body_is_written_byte_for_byte(self):
        content = os.urandom(3 * 1024 * 1024 + 17) + b"\r\n\n\x00"
        self.write("update.zip", OLD * 1000)
        self.route_download(Reply(200, content, {"Content-Type": "text/plain; charset=utf-8"}))
        result = self.velmora("downloadVersion", output="update.zip")
        self.assertOutcome(result, RUNNING)
        self.assertEqual(self.read("update.zip"), content)
        self.assertNoStrayFiles("update.zip")

    def test_an_empty_body_gives_an_empty_file(self):
        for existing in (None, OLD):
            with self.subTest(existing=existing):
                if existing is not None:
                    self.write("update.zip", existing)
                self.route_download(Reply(200, b""))
                result = self.velmora("downloadVersion", output="update.zip")
                self.assertOutcome(result, RUNNING)
                self.assertEqual(self.read("update.zip"), b"")
                self.assertNoStrayFiles("update.zip")

    def test_a_broken_transfer_leaves_the_old_file_as_it_was(self):
        for existing in (None, OLD):
            with self.subTest(existing=existing):
                if existing is not None:
                    self.write("update.zip", existing)
                self.route_download(cut_after(sent=200_000, announced=1_000_000))
                result = self.velmora("downloadVersion", output="update.zip")
                self.assertGeneralFailure(result, VELMORA)
                if existing is None:
                    self.assertNoStrayFiles()
                else:
                    self.assertEqual(self.read("update.zip"), existing)
                    self.assertNoStrayFiles("update.zip")

    def test_an_output_folder_that_does_not_exist(self):
        # Known before the request, whatever the answer would have been:
        # nothing is sent, and the run fails.
        target = os.path.join("missing", "update.zip")
        for reply in (Reply(404, b"no"), Reply(200, b"content")):
            with self.subTest(status=reply.status):
                self.route_download(reply)
                self.assertGeneralFailure(self.velmora("downloadVersion", output=target),
                                          VELMORA)
                self.assertEqual(self.server.received, [])
                self.assertNoStrayFiles()

    def test_the_output_path_is_a_folder(self):
        os.mkdir(self.path("update.zip"))
        self.route_download(Reply(200, b"content"))
        self.assertGeneralFailure(self.velmora("downloadVersion", output="update.zip"), VELMORA)
        self.assertNoStrayFiles("update.zip")
        self.assertEqual(os.listdir(self.path("update.zip")), [])


if __name__ == "__main__":
    unittest.main()
