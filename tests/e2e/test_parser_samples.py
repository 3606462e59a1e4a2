"""Real invoices: the bundled example gives exactly the expected CSV files, and
every sample invoice beside the repository (when that folder is there)
converts with "OK" into well-formed CSV files."""

import os
import shutil
import unittest

from parser_support import (BODY_LABELS, EXAMPLE_INVOICE, HEADER_LABELS, SAMPLES_DIR,
                            ParserTestCase, native_path)

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "racun-primjer")


def sample_names():
    if not os.path.isdir(SAMPLES_DIR):
        return []
    return sorted(n for n in os.listdir(SAMPLES_DIR) if n.endswith((".xml", ".XML")))


class BundledExampleTest(ParserTestCase):
    def test_example_invoice_gives_the_expected_files(self):
        result = self.run_parser("ParseEracun", "-i", EXAMPLE_INVOICE, "-dir", "out")
        self.assertRan(result)
        self.assertResult(b"OK")
        for name in ("header.csv", "body.csv"):
            with self.subTest(name), open(os.path.join(DATA, name), "rb") as expected:
                self.assertEqual(self.read("out", name), expected.read())


@unittest.skipUnless(sample_names(), "no sample invoices beside the repository")
class SampleInvoicesTest(ParserTestCase):
    def check_output(self, folder):
        header = self.assertWellFormedCsv(self.read(folder, "header.csv"), len(HEADER_LABELS))
        self.assertEqual(header[0], HEADER_LABELS)
        self.assertEqual(len(header), 2)
        body = self.assertWellFormedCsv(self.read(folder, "body.csv"), len(BODY_LABELS))
        self.assertEqual(body[0], BODY_LABELS)
        return header, body

    def test_each_sample_converts(self):
        for name in sample_names():
            with self.subTest(name):
                result = self.run_parser("ParseEracun", "-i", os.path.join(SAMPLES_DIR, name),
                                         "-dir", name + ".out", result=name + ".result")
                self.assertRan(result)
                self.assertResult(b"OK", name=name + ".result")
                header, _ = self.check_output(name + ".out")
                self.assertTrue(header[1][0], "every sample has an invoice number")

    def test_the_samples_as_one_folder(self):
        names = sample_names()
        os.mkdir(self.path("in"))
        for name in names:
            shutil.copyfile(os.path.join(SAMPLES_DIR, name), self.path("in", name))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResult(b"OK")
        listed = self.read("out", "inputFileList.txt").decode("utf-8").split("\r\n")
        self.assertEqual(listed[-1], "")
        self.assertEqual(sorted(listed[:-1]), sorted(native_path(self.path("in", n)) for n in names))
        for name in names:
            self.check_output(os.path.join("out", os.path.splitext(name)[0]))


if __name__ == "__main__":
    unittest.main()
