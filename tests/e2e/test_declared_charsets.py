"""An answer in a declared charset whose characters take more than one byte
comes out exactly as the same answer sent in UTF-8, however the pieces it
arrives in cut its characters: each piece is sent as a TLS record of its own,
of 1 to 11 bytes, so every character is cut somewhere."""

import itertools
import json
import socket
import time
import unittest

from harness import E2ETestCase, Reply

ERACUN_LOGIN = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
EPLATI_LOGIN = ["-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s"]
# (label, Python's codec, text with characters of one, two and four bytes)
CHARSETS = [
    ("utf-16le", "utf-16-le", "Račun 𝄞 😀 漢 Đurđevac"),
    ("cp932", "cp932", "請求書 テスト ｶﾀｶﾅ No.7"),
    ("cp936", "gbk", "发票金额 A-1"),
    ("cp949", "cp949", "송장 금액 B2"),
    ("cp950", "cp950", "發票金額 C3"),
    ("windows-1250", "cp1250", "Čakovec – Đurđevac"),
]
PIECE_SIZES = [1, 2, 3, 5, 7, 11]
# The answers converted while they arrive: a CSV table and bank data as XML.
RUNS = [
    ("QueryInbox", "/apis/v2/queryinbox", ["-api_eracun", "-method", "QueryInbox", *ERACUN_LOGIN],
     lambda rows: rows),
    ("GetAccounts", "/api/v1/getaccounts", ["-api_eplati", "-method", "GetAccounts", *EPLATI_LOGIN],
     lambda rows: {"accounts": rows}),
]


def rows_for(text):
    return [{"ElectronicId": n, "DocumentNr": f"{n}/{text[:n % 9]}", "DocumentTypeName": text,
             "StatusName": text[n % 5:]} for n in range(6)]


def in_pieces(body, content_type):
    def reply(handler, received):
        handler.send_response(200)
        handler.send_header("Content-Type", content_type)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        # Each piece leaves at once in a record of its own, and the pause lets
        # the client read it before the next arrives.
        handler.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        at = 0
        for size in itertools.cycle(PIECE_SIZES):
            if at >= len(body):
                break
            handler.wfile.write(body[at:at + size])
            at += size
            time.sleep(0.002)
    return reply


class DeclaredCharsetTest(E2ETestCase):
    def output(self, route, reply, args):
        self.server.reset()
        self.server.route(route, reply)
        result = self.run_bridge(*args, "-o", "out")
        self.assertEqual((result.stdout, result.returncode), (f"Running {args[0]} \r\n".encode(), 0),
                         result.stderr.decode(errors="replace"))
        return self.read("out")

    def test_characters_cut_between_pieces_decode_as_whole(self):
        for label, codec, text in CHARSETS:
            for method, route, args, shape in RUNS:
                answer = json.dumps(shape(rows_for(text)), ensure_ascii=False)
                with self.subTest(charset=label, method=method):
                    expected = self.output(route, Reply(200, answer.encode("utf-8"), {
                        "Content-Type": "application/json; charset=utf-8"}), args)
                    self.assertIn(text.split()[0].encode("utf-8"), expected)
                    self.assertEqual(self.output(route, in_pieces(
                        answer.encode(codec), f"application/json; charset={label}"), args),
                        expected)


if __name__ == "__main__":
    unittest.main()
