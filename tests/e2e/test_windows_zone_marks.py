"""Files from strangers marked on Windows, under wine: every attachment the
parser saves carries the "Zone.Identifier" stream with the internet zone
(ZoneId=3) under its final name, written while the file had its staged name,
so that Windows opens it as it would a download (Protected View,
SmartScreen); the parser's own tables are not marked; and a drive without
named streams (as FAT and some shares are, and as wine's drives say they
are) takes no mark and the run goes on as before.

Wine keeps "name:stream" as a file of that name beside "name" and says its
drives have no named streams. ACCBRIDGE_TEST_NAMED_STREAMS makes the test
build's drive say that it has them and carry that file along with a rename,
as NTFS carries a file's streams (tests/windows/named_streams.cpp), so the
stream is read back here through its name as on Windows."""

import os
import unittest

from harness import running_under_emulator
from parser_support import ParserTestCase
# The module, not its names: its test class would run here once more.
import test_parser_attachments as attachments

MARK = b"[ZoneTransfer]\r\nZoneId=3\r\n"
STREAM = ":Zone.Identifier"

wine_only = unittest.skipUnless(running_under_emulator(), "Windows' marks, under wine")


@wine_only
class ZoneMarkTest(ParserTestCase):
    ATTACHED = {"ponuda.pdf": attachments.PDF, "slika čćđšž.png": attachments.PNG}

    def convert(self, **env):
        references = [attachments.reference(str(n), attachments.b64(data), name, "application/pdf")
                      for n, (name, data) in enumerate(self.ATTACHED.items(), 1)]
        self.write(os.path.join("in", "racun.xml"), attachments.ubl_invoice("R-1", references))
        result = self.run_parser("ParseEracun", "-i", os.path.join("in", "racun.xml"), "-dir",
                                 "out", "-extra", "attachments", env=self.env(**env))
        self.assertRan(result)
        self.assertEqual(result.stderr, b"")

    def files(self, *folder):
        return sorted(os.listdir(self.path(*folder)))

    def test_each_saved_attachment_is_marked_as_from_the_internet(self):
        self.convert(ACCBRIDGE_TEST_NAMED_STREAMS="1")
        for name, data in self.ATTACHED.items():
            with self.subTest(name=name):
                self.assertEqual(self.read("out", "attachments", name), data)
                self.assertEqual(self.read("out", "attachments", name + STREAM), MARK)
        # Nothing else in the folder: no staged file, no mark left under a
        # staged name (the mark was there before the rename, or it would not
        # have come along).
        self.assertEqual(self.files("out", "attachments"),
                         sorted(n + s for n in self.ATTACHED for s in ("", STREAM)))
        # The parser's own tables are the user's, not a stranger's.
        self.assertEqual(self.files("out"),
                         ["attachments", "attachments.csv", "body.csv", "header.csv"])

    def test_a_drive_without_named_streams_saves_the_attachments_unmarked(self):
        self.convert()
        self.assertEqual(self.files("out", "attachments"), sorted(self.ATTACHED))
        for name, data in self.ATTACHED.items():
            with self.subTest(name=name):
                self.assertEqual(self.read("out", "attachments", name), data)


if __name__ == "__main__":
    unittest.main()
