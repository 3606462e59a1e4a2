"""Compressed answers: the client asks for gzip and deflate only, undoes them
itself, and takes a compressed body as complete only when its stream reached
its end. A stream cut short (whatever the HTTP framing says) or followed by
stray bytes, and a coding that was not asked for, fail the transfer as a cut
plain body does: a statement is reported and not kept, a download leaves the
old file, a table answer ends the run; nothing is left beside the output."""

import gzip
import json
import os
import random
import unittest
import zlib

from harness import E2ETestCase, Reply, framed, running_under_emulator

ERACUN = "-api_eracun"
EPLATI = "-api_eplati"
VELMORA = "-api_velmora"
UPDATES = "/velmora_update/api/v1"
ERACUN_CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
STATEMENTS = [EPLATI, "-method", "GetBankStatements", "-o", "stm", "-username", "u",
              "-password", "p", "-companyId", "c", "-softwareId", "s",
              "-merDateFrom", "2024-01-01", "-merDateTo", "2024-01-31"]
INBOX = [ERACUN, "-method", "QueryInbox", "-o", "inbox.csv", *ERACUN_CREDENTIALS]
DOWNLOAD = [VELMORA, "-method", "downloadVersion", "-o", "update.zip"]
INBOX_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
              "StatusName", "SenderBusinessNumber", "SenderBusinessUnit", "SenderBusinessName",
              "Updated", "Sent", "Delivered", "Imported"]


def statement_content():
    """A few hundred KiB of statement XML with some noise: several deflate
    blocks, more than one decoded piece."""
    rng = random.Random(5)
    entries = "".join(f'<Ntry><Amt Ccy="EUR">{rng.randrange(10**7)}</Amt>'
                      f"<Ref>{rng.randbytes(6).hex()}</Ref></Ntry>\r\n" for _ in range(8000))
    return ('<?xml version="1.0" encoding="UTF-8"?>\r\n<Document>' + entries +
            "</Document>\r\n").encode()


def inbox_answer():
    items = [{key: f"{key[:3]}{i}" for key in INBOX_KEYS} for i in range(3000)]
    return json.dumps(items).encode()


def inbox_csv(answer):
    rows = [INBOX_KEYS] + [[item[key] for key in INBOX_KEYS] for item in json.loads(answer)]
    return "".join(";".join(row) + "\r\n" for row in rows).encode()


def raw_deflate(data):
    compressor = zlib.compressobj(6, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


# Name of a coding as the test calls it: (Content-Encoding, encoder).
CODINGS = {
    "gzip": ("gzip", lambda data: gzip.compress(data, mtime=0)),
    "deflate": ("deflate", zlib.compress),
    "raw deflate": ("deflate", raw_deflate),
}


def complete_bodies(content):
    """Answers whose content must arrive whole: (case, route)."""
    gz = gzip.compress(content, mtime=0)
    half = len(content) // 2
    cases = {}
    for name, (coding, encode) in CODINGS.items():
        body = encode(content)
        cases[f"{name} with a length"] = framed(body, {"Content-Encoding": coding}, len(body))
        # Wine's Schannel fails every HTTPS body framed by the close, close_notify
        # or not, plain ones too; Windows' ends such a body at close_notify.
        if not running_under_emulator():
            cases[f"{name} closed by the server"] = framed(body, {"Content-Encoding": coding})
        cases[f"{name} in chunks"] = framed(body, {"Content-Encoding": coding}, chunked=True)
    two_members = gzip.compress(content[:half], mtime=0) + gzip.compress(content[half:])
    cases["two gzip members"] = framed(two_members, {"Content-Encoding": "gzip"}, len(two_members))
    cases["x-gzip, upper case"] = framed(gz, {"Content-Encoding": "X-GZIP"}, len(gz))
    cases["identity"] = framed(content, {"Content-Encoding": "identity"}, len(content))
    stacked = gzip.compress(zlib.compress(content), mtime=0)
    cases["deflate, then gzip"] = framed(stacked, {"Content-Encoding": "deflate, gzip"},
                                         len(stacked))
    return cases


def broken_bodies(content):
    """Answers that must fail the transfer: (case, route). Under wine those
    framed by the close fail before their stream is looked at (see
    complete_bodies); the others fail on their stream there too."""
    # The plain body cut inside its length: the failure the others must match.
    cases = {"plain, cut inside its length": framed(content[:1000], {}, len(content))}
    for name, (coding, encode) in CODINGS.items():
        body = encode(content)
        cut = body[:len(body) // 2]
        header = {"Content-Encoding": coding}
        cases[f"{name} cut, closed without a length"] = framed(cut, header)
        cases[f"{name} cut inside a complete length"] = framed(cut, header, len(cut))
        cases[f"{name} cut inside complete chunks"] = framed(cut, header, chunked=True)
        cases[f"{name} short of its last 4 bytes"] = framed(body[:-4], header, len(body) - 4)
        cases[f"{name} with bytes after its end"] = framed(body + b"\0\0", header, len(body) + 2)
        cases[f"{name} cut at its first byte"] = framed(body[:1], header)
    cases["gzip without a byte, closed"] = framed(b"", {"Content-Encoding": "gzip"})
    cases["brotli, not asked for"] = framed(b"\x1b\x03\x00", {"Content-Encoding": "br"}, 3)
    cases["zstd, not asked for"] = framed(b"(\xb5/\xfd", {"Content-Encoding": "zstd"}, 4)
    cases["gzip over an unknown coding"] = framed(gzip.compress(content),
                                                  {"Content-Encoding": "compress, gzip"})
    return cases


class CompressedBodyTest(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.content = statement_content()
        self.answer = inbox_answer()
        self.server.json_route("/api/v1/getbankstatements", [
            {"format": "pdf", "downloadLink": f"{self.server.origin}/s/1"},
            {"format": "camt.053", "downloadLink": f"{self.server.origin}/s/2"},
            {"format": "pdf", "downloadLink": f"{self.server.origin}/s/3"}])
        self.server.route("/s/1", Reply(200, b"first"))
        self.server.route("/s/3", Reply(200, b"third"))
        self.write("stm/IZVOD_002.xml", "earlier statement")
        self.write("update.zip", "earlier update")
        self.write("inbox.csv", "earlier;list\r\n")

    def files(self):
        return sorted(os.path.relpath(os.path.join(folder, name), self.tmp)
                      for folder, _, names in os.walk(self.tmp) for name in names)

    def statement(self, route):
        self.server.route("/s/2", route)
        return self.run_bridge(*STATEMENTS)

    def download(self, route):
        self.server.route(f"{UPDATES}/downloadversion", route)
        return self.run_bridge(*DOWNLOAD)

    def inbox(self, route):
        self.server.route("/apis/v2/queryinbox", route)
        return self.run_bridge(*INBOX)

    def test_a_complete_compressed_body_is_its_content(self):
        for case, route in complete_bodies(self.content).items():
            with self.subTest(case=case, method="statement"):
                result = self.statement(route)
                self.assertOutcome(result, f"Running {EPLATI} ")
                self.assertEqual(self.read("stm", "IZVOD_002.xml"), self.content)
                self.assertEqual(self.read("stm", "IZVOD_003.pdf"), b"third")
            with self.subTest(case=case, method="downloadVersion"):
                self.assertOutcome(self.download(route), f"Running {VELMORA} ")
                self.assertEqual(self.read("update.zip"), self.content)
        for case, route in complete_bodies(self.answer).items():
            with self.subTest(case=case, method="QueryInbox"):
                self.assertOutcome(self.inbox(route), f"Running {ERACUN} ")
                self.assertEqual(self.read("inbox.csv"), inbox_csv(self.answer))
        self.assertEqual(self.files(), ["inbox.csv", "stm/IZVOD_001.pdf", "stm/IZVOD_002.xml",
                                        "stm/IZVOD_003.pdf", "update.zip"])
        self.assertEqual(self.server.received[0].header("Accept-Encoding"), "gzip, deflate")

    def test_a_broken_compressed_body_fails_and_keeps_the_old_files(self):
        earlier = self.files()
        for case, route in broken_bodies(self.content).items():
            with self.subTest(case=case, method="statement"):
                before = len(self.server.received)
                result = self.statement(route)
                self.assertOutcome(result, f"Running {EPLATI} ", "File download failed for: 2")
                self.assertEqual(self.read("stm", "IZVOD_002.xml"), b"earlier statement")
                self.assertNotIn("/s/3", [r.path for r in self.server.received[before:]])
            with self.subTest(case=case, method="downloadVersion"):
                self.assertGeneralFailure(self.download(route), VELMORA)
                self.assertEqual(self.read("update.zip"), b"earlier update")
            self.assertEqual(self.files(), ["inbox.csv", "stm/IZVOD_001.pdf", "stm/IZVOD_002.xml",
                                            "update.zip"])
        for case, route in broken_bodies(self.answer).items():
            with self.subTest(case=case, method="QueryInbox"):
                self.assertGeneralFailure(self.inbox(route), ERACUN)
                self.assertEqual(self.read("inbox.csv"), b"earlier;list\r\n")
        self.assertEqual(self.files(), sorted(earlier + ["stm/IZVOD_001.pdf"]))

    def test_a_failure_says_what_was_wrong_with_the_stream(self):
        body = gzip.compress(self.content)
        deflated = zlib.compress(self.content)
        gzipped = {"Content-Encoding": "gzip"}

        def sized(data, headers=gzipped):
            # Stray bytes are counted up to the end of the body: it is framed
            # by its length (wine's Schannel fails a body framed by the close).
            return framed(data, headers, len(data))

        cases = [
            (framed(body[:1000], gzipped, 1000),
             b"the gzip-compressed body ended before the end of its compressed stream"),
            (sized(body + b"xy"),
             b"the gzip-compressed body has 2 bytes after the end of its compressed stream"),
            (framed(body + b"\r\n", gzipped, chunked=True),
             b"the gzip-compressed body has 2 bytes after the end of its compressed stream"),
            (sized(body + b"\0"),
             b"the gzip-compressed body has 1 byte after the end of its compressed stream"),
            (sized(body + gzip.compress(b"") + b"\r\n"),
             b"the gzip-compressed body has 2 bytes after the end of its compressed stream"),
            (sized(body + b"\x1f\x8b"),
             b"the gzip-compressed body ended before the end of its compressed stream"),
            (sized(body + b"\x1f\x8bxyz" * 40),
             b"the gzip-compressed body is not valid gzip data"),
            (sized(deflated + b"x", {"Content-Encoding": "deflate"}),
             b"the deflate-compressed body has 1 byte after the end of its compressed stream"),
            (framed(b"x", {"Content-Encoding": "br"}),
             b'the answer is compressed as "br", which was not asked for'),
        ]
        for route, words in cases:
            with self.subTest(words=words):
                result = self.download(route)
                self.assertGeneralFailure(result, VELMORA)
                self.assertIn(words, result.stderr)

    def test_only_the_final_answer_of_redirects_counts(self):
        gz = gzip.compress(self.content)
        self.server.route("/r/plain", Reply(302, b"\x1b\x03", {
            "Location": f"{self.server.origin}/r/final-plain", "Content-Encoding": "br"}))
        self.server.route("/r/final-plain", Reply(200, self.content))
        self.server.route("/r/compressed", Reply(302, b"moved", {
            "Location": f"{self.server.origin}/r/final-gzip"}))
        self.server.route("/r/final-gzip", framed(gz, {"Content-Encoding": "gzip"}, len(gz)))
        self.server.route("/r/cut", Reply(301, b"", {
            "Location": f"{self.server.origin}/r/final-cut"}))
        self.server.route("/r/final-cut", framed(gz[:-10], {"Content-Encoding": "gzip"},
                                                 len(gz) - 10))
        self.server.json_route("/api/v1/getbankstatements", [
            {"format": "pdf", "downloadLink": f"{self.server.origin}/r/{name}"}
            for name in ("plain", "compressed", "cut")])
        result = self.run_bridge(*STATEMENTS)
        self.assertOutcome(result, f"Running {EPLATI} ", "File download failed for: 3")
        self.assertEqual(self.read("stm", "IZVOD_001.pdf"), self.content)
        self.assertEqual(self.read("stm", "IZVOD_002.pdf"), self.content)
        self.assertEqual(sorted(os.listdir(self.path("stm"))),
                         ["IZVOD_001.pdf", "IZVOD_002.pdf", "IZVOD_002.xml"])

    def test_an_answer_said_to_be_empty_needs_no_stream(self):
        self.server.json_route("/api/v1/getbankstatements", [
            {"format": "pdf", "downloadLink": f"{self.server.origin}/s/{status}"}
            for status in (204, 200)])
        self.server.route("/s/204", framed(b"", {"Content-Encoding": "gzip"}, status=204))
        self.server.route("/s/200", framed(b"", {"Content-Encoding": "deflate"}, 0))
        self.assertOutcome(self.run_bridge(*STATEMENTS), f"Running {EPLATI} ")
        self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"")
        self.assertEqual(self.read("stm", "IZVOD_002.pdf"), b"")
        self.assertOutcome(self.download(framed(b"", {"Content-Encoding": "gzip"}, 0)),
                           f"Running {VELMORA} ")
        self.assertEqual(self.read("update.zip"), b"")

    def test_an_answer_of_any_status_is_decoded(self):
        receive = [ERACUN, "-method", "Receive", "-o", "doc.txt", *ERACUN_CREDENTIALS,
                   "-ElectronicId", "9"]
        text = "Dokument nije pronađen.\n".encode() * 100
        gz = gzip.compress(text)
        self.server.route("/apis/v2/receive", framed(gz, {"Content-Encoding": "gzip"}, len(gz),
                                                     status=404))
        self.assertOutcome(self.run_bridge(*receive), f"Running {ERACUN} ")
        self.assertEqual(self.read("doc.txt"), text.replace(b"\n", b"\r\n"))
        self.server.route("/apis/v2/receive", framed(gz[:-1], {"Content-Encoding": "gzip"},
                                                     len(gz) - 1, status=404))
        self.assertGeneralFailure(self.run_bridge(*receive), ERACUN)
        self.assertEqual(self.read("doc.txt"), text.replace(b"\n", b"\r\n"))

    def test_the_trace_counts_the_bytes_received_and_decoded(self):
        gz = gzip.compress(self.content)
        trace = self.path("trace.txt")
        self.assertOutcome(self.download(framed(gz, {"Content-Encoding": "gzip"}, len(gz))),
                           f"Running {VELMORA} ")
        self.run_bridge(*DOWNLOAD, env=self.env(ACCBRIDGE_TRACE=trace))
        with open(trace, "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertIn(f" | received: {len(gz)} B (gzip, {len(self.content)} B decoded) | "
                      .encode(), lines[2])


if __name__ == "__main__":
    unittest.main()
