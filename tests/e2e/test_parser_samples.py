"""Real invoices: the bundled example gives exactly the expected CSV files, and
every published sample beside the repository (UBL, Croatian UBL and
cross-industry invoices, when those folders are there) converts with "OK" into
well-formed CSV files that carry the document's own number and one record per
line, byte for byte as the reference reading in bench/parse_folder.py, written
independently with Python's ElementTree, gives them."""

import base64
import os
import re
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from parser_support import (BODY_LABELS, CAC, CBC, CII_SAMPLES_DIR, EXAMPLE_INVOICE,
                            HEADER_LABELS, HR_SAMPLES_DIR, REPO_ROOT, SAMPLES_DIR, ParserTestCase,
                            native_path)

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "racun-primjer")
SCHEMA = "urn:oasis:names:specification:ubl:schema:xsd:"
LINES = {f"{{{SCHEMA}CreditNote-2}}CreditNote": "CreditNoteLine",
         f"{{{SCHEMA}DebitNote-2}}DebitNote": "DebitNoteLine"}
UNECE = "urn:un:unece:uncefact:data:standard:"
RSM = "{" + UNECE + "CrossIndustryInvoice:100}"
RAM = "{" + UNECE + "ReusableAggregateBusinessInformationEntity:100}"
REFERENCE = os.path.join(REPO_ROOT, "bench", "parse_folder.py")


def sample_paths():
    paths = []
    for folder in (SAMPLES_DIR, HR_SAMPLES_DIR, CII_SAMPLES_DIR):
        if os.path.isdir(folder):
            paths += sorted(os.path.join(folder, n) for n in os.listdir(folder)
                            if n.endswith((".xml", ".XML")))
    return paths


def sample_names():
    return [os.path.basename(p) for p in sample_paths()]


def own_number_and_lines(path):
    """What an independent reader finds: the number the document gives itself,
    how many lines of its kind it holds, and whether its profile has lines at
    all (the cross-industry minimum profile has none)."""
    root = ElementTree.parse(path).getroot()
    if root.tag == RSM + "CrossIndustryInvoice":
        number = root.find(f"{RSM}ExchangedDocument/{RAM}ID").text
        lines = sum(1 for _ in root.iter(RAM + "IncludedSupplyChainTradeLineItem"))
        profile = root.findtext(f".//{RAM}GuidelineSpecifiedDocumentContextParameter/{RAM}ID")
        return number, lines, not (profile or "").endswith(":minimum")
    number = root.find(f"{{{CBC}}}ID").text
    line = LINES.get(root.tag, "InvoiceLine")
    return number, sum(1 for _ in root.iter(f"{{{CAC}}}{line}")), True


def breakdowns_and_files(path):
    """How many VAT breakdowns the invoice gives itself, and per reference with
    a file or a link, the file's content (None for a link alone), as an
    independent reader finds them."""
    root = ElementTree.parse(path).getroot()
    if root.tag == RSM + "CrossIndustryInvoice":
        transaction = root.find(RSM + "SupplyChainTradeTransaction")
        settlement = transaction.find(RAM + "ApplicableHeaderTradeSettlement")
        agreement = transaction.find(RAM + "ApplicableHeaderTradeAgreement")
        taxes = len(settlement.findall(RAM + "ApplicableTradeTax"))
        references = [(r.find(RAM + "AttachmentBinaryObject"), r.find(RAM + "URIID"))
                      for r in agreement.findall(RAM + "AdditionalReferencedDocument")]
    else:
        taxes = len(root.findall(f"{{{CAC}}}TaxTotal/{{{CAC}}}TaxSubtotal"))
        references = [
            (r.find(f"{{{CAC}}}Attachment/{{{CBC}}}EmbeddedDocumentBinaryObject"),
             r.find(f"{{{CAC}}}Attachment/{{{CAC}}}ExternalReference/{{{CBC}}}URI"))
            for r in root.findall(f"{{{CAC}}}AdditionalDocumentReference")]
    files = [None if embedded is None else
             base64.b64decode(re.sub(r"[ \t\r\n]", "", embedded.text or ""), validate=True)
             for embedded, link in references if embedded is not None or link is not None]
    return taxes, files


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
    def check_records(self, folder):
        header = self.assertWellFormedCsv(self.read(folder, "header.csv"), len(HEADER_LABELS))
        self.assertEqual(header[0], HEADER_LABELS)
        self.assertEqual(len(header), 2)
        body = self.assertWellFormedCsv(self.read(folder, "body.csv"), len(BODY_LABELS))
        self.assertEqual(body[0], BODY_LABELS)
        return header, body

    def check_output(self, folder, path):
        header, body = self.check_records(folder)
        number, lines, has_lines = own_number_and_lines(path)
        self.assertEqual(header[1][0], number)
        self.assertEqual(len(body) - 1, lines)
        if has_lines:
            self.assertGreater(lines, 0)

    def test_each_sample_converts(self):
        for path in sample_paths():
            name = os.path.basename(path)
            with self.subTest(name):
                result = self.run_parser("ParseEracun", "-i", path,
                                         "-dir", name + ".out", result=name + ".result")
                self.assertRan(result)
                self.assertResult(b"OK", name=name + ".result")
                self.check_output(name + ".out", path)

    def test_the_samples_as_one_folder(self):
        paths = sample_paths()
        names = sample_names()
        os.mkdir(self.path("in"))
        for path in paths:
            shutil.copyfile(path, self.path("in", os.path.basename(path)))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResult(b"OK")
        listed = self.read("out", "inputFileList.txt").decode("utf-8").split("\r\n")
        self.assertEqual(listed[-1], "")
        self.assertEqual(sorted(listed[:-1]), sorted(native_path(self.path("in", n)) for n in names))
        for path in paths:
            name = os.path.basename(path)
            with self.subTest(name):
                self.check_output(os.path.join("out", os.path.splitext(name)[0]), path)

    def test_each_sample_as_the_reference_reads_it(self):
        os.mkdir(self.path("in"))
        for path in sample_paths():
            shutil.copyfile(path, self.path("in", os.path.basename(path)))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResult(b"OK")
        subprocess.run([sys.executable, REFERENCE, self.path("in"), self.path("reference")],
                       check=True)
        for name in sample_names():
            folder = os.path.splitext(name)[0]
            for csv_name in ("header.csv", "body.csv"):
                with self.subTest(name, file=csv_name):
                    self.assertEqual(self.read("out", folder, csv_name),
                                     self.read("reference", folder, csv_name))

    def test_the_samples_with_both_extras(self):
        os.mkdir(self.path("in"))
        for path in sample_paths():
            shutil.copyfile(path, self.path("in", os.path.basename(path)))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "plain"))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "extra",
                                       "-extra", "vat,attachments", result="extra.txt"))
        self.assertResult(b"OK", name="extra.txt")
        for path in sample_paths():
            name = os.path.basename(path)
            folder = os.path.splitext(name)[0]
            with self.subTest(name):
                for csv_name in ("header.csv", "body.csv"):
                    self.assertEqual(self.read("extra", folder, csv_name),
                                     self.read("plain", folder, csv_name))
                taxes, files = breakdowns_and_files(path)
                vat = self.assertWellFormedCsv(self.read("extra", folder, "vat.csv"), 7)
                self.assertEqual(len(vat) - 1, taxes)
                listed = self.assertWellFormedCsv(self.read("extra", folder, "attachments.csv"), 9)
                self.assertEqual(len(listed) - 1, len(files))
                for row, content in zip(listed[1:], files):
                    if content is None or not content:
                        self.assertEqual(row[5], "")
                        continue
                    self.assertEqual(self.read("extra", folder, "attachments", row[5]), content)


if __name__ == "__main__":
    unittest.main()
