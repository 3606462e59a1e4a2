"""The parser service with ParseEracun: one invoice file, the result file,
selection, and documents that try to reach beyond themselves."""

import os
import unittest

from parser_support import (BODY_RECORD, CAC, CBC, HEADER_RECORD, PARSER, RUNNING,
                            ParserTestCase, body_csv, header_csv, invoice, result_error)

MISSING_ARGS = ("Input XML path, output folder path/name must be provided with -i and -dir "
                "flags.")
READ_ERROR = "Input error - Error reading or parsing XML file: "

FULL_INVOICE = """<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
 xmlns:a="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
 xmlns:b="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
 <b:ID>R-1/2025</b:ID>
 <b:IssueDate>2025-01-31</b:IssueDate>
 <a:AccountingSupplierParty><a:Party>
  <a:PostalAddress><b:StreetName> Ilica 1; dvorište </b:StreetName>
   <b:CityName>Zagreb</b:CityName><b:PostalZone>10000</b:PostalZone></a:PostalAddress>
  <a:PartyLegalEntity><b:CompanyID>00000000011</b:CompanyID></a:PartyLegalEntity>
 </a:Party></a:AccountingSupplierParty>
 <a:TaxTotal><b:TaxAmount>2.50</b:TaxAmount>
  <a:TaxSubtotal><b:TaxableAmount>10.00</b:TaxableAmount><b:TaxAmount>2.50</b:TaxAmount>
   <a:TaxCategory><b:Percent>25</b:Percent></a:TaxCategory></a:TaxSubtotal></a:TaxTotal>
 <a:LegalMonetaryTotal><b:TaxExclusiveAmount>10.00</b:TaxExclusiveAmount>
  <b:PayableAmount>12.50</b:PayableAmount></a:LegalMonetaryTotal>
 <a:InvoiceLine><b:ID>1</b:ID><b:InvoicedQuantity unitCode="H87">2</b:InvoicedQuantity>
  <a:Item><b:Description><![CDATA[Opis "A"]]> &amp; više
redaka</b:Description><b:Name>Čokolada &#x160;</b:Name></a:Item>
 </a:InvoiceLine>
 <a:InvoiceLine><b:ID>2</b:ID><a:Item><b:Name/></a:Item></a:InvoiceLine>
</Invoice>
"""
FULL_HEADER = HEADER_RECORD + (
    'R-1/2025;2025-01-31;;;00000000011;" Ilica 1; dvorište ";10000;Zagreb;;;;2.50;10.00;2.50;25;;'
    "10.00;;;;12.50\r\n"
).encode("utf-8")
FULL_BODY = BODY_RECORD + (
    '1;2;H87;;;;;;"Opis ""A"" & više\nredaka";Čokolada Š;;;;;;\r\n'
    "2;;;;;;;;;;;;;;;\r\n"
).encode("utf-8")


class ParseEracunTest(ParserTestCase):
    def test_converts_one_invoice_and_reports_ok(self):
        xml = self.write("in/racun.xml", FULL_INVOICE)
        self.write("out/header.csv", "old header")
        self.write("out/keep.txt", "untouched")
        result = self.run_parser("ParseEracun", "-i", xml, "-dir", "out")
        self.assertRan(result)
        self.assertResult(b"OK")
        self.assertEqual(self.read("out", "header.csv"), FULL_HEADER)
        self.assertEqual(self.read("out", "body.csv"), FULL_BODY)
        self.assertEqual(self.read("out", "keep.txt"), b"untouched")

    def test_creates_missing_output_folders(self):
        self.write("a.xml", invoice("7", [("1", "Šal")]))
        self.assertRan(self.run_parser("ParseEracun", "-i", "a.xml", "-dir", "x/y/z"))
        self.assertResult(b"OK")
        self.assertEqual(self.read("x", "y", "z", "header.csv"), header_csv("7"))
        self.assertEqual(self.read("x", "y", "z", "body.csv"), body_csv(("1", "Šal")))

    def test_missing_or_empty_arguments(self):
        self.write("a.xml", invoice("1"))
        cases = [
            [],
            ["-i", "a.xml"],
            ["-dir", "out"],
            ["-dir", "out", "-i"],
            ["-i", "a.xml", "-dir"],
            ["-i", "", "-dir", "out"],
            ["-i", "a.xml", "-dir", ""],
        ]
        for args in cases:
            with self.subTest(args=args):
                self.assertRan(self.run_parser("ParseEracun", *args))
                self.assertResult(result_error(100, "Input error - " + MISSING_ARGS))
                self.assertFalse(os.path.exists(self.path("out")))

    def test_missing_malformed_and_empty_files_are_input_errors(self):
        self.write("bad.xml", "<Invoice><cbc:ID>1</Invoice>")
        self.write("empty.xml", b"")
        self.write("text.xml", "plain text")
        for name in ["absent.xml", "bad.xml", "empty.xml", "text.xml"]:
            with self.subTest(name=name):
                out = "out-" + name
                self.assertRan(self.run_parser("ParseEracun", "-i", name, "-dir", out))
                self.assertResultStartsWith(100, READ_ERROR)
                self.assertEqual(self.listing(out), [])  # created, and nothing in it

    def test_other_failures_are_unknown_errors(self):
        self.write("a.xml", invoice("1"))
        self.write("file", "x")
        os.mkdir(self.path("folder.xml"))
        for args in (["-i", "folder.xml", "-dir", "out"], ["-i", "a.xml", "-dir", "file"],
                     ["-i", "a.xml", "-dir", "file/sub"]):
            with self.subTest(args=args):
                self.assertRan(self.run_parser("ParseEracun", *args))
                self.assertResultStartsWith(999, "Unknown error - ")

    def test_body_failure_leaves_the_finished_header(self):
        self.write("a.xml", invoice("42"))
        os.makedirs(self.path("out", "body.csv"))
        self.assertRan(self.run_parser("ParseEracun", "-i", "a.xml", "-dir", "out"))
        self.assertResultStartsWith(200, "Output error - Error writing to CSV file: ")
        self.assertEqual(self.read("out", "header.csv"), header_csv("42"))

    def test_result_file_is_replaced(self):
        self.write("a.xml", invoice("1"))
        self.write("result.txt", "a much longer earlier result text\r\n")
        self.assertRan(self.run_parser("ParseEracun", "-i", "a.xml", "-dir", "out"))
        self.assertResult(b"OK")
        self.assertRan(self.run_parser("ParseEracun", "-i", "nope.xml", "-dir", "out"))
        self.assertResultStartsWith(100, READ_ERROR)

    def test_document_element_and_prefixes_are_not_examined(self):
        self.write("a.xml", f'<x:Anything xmlns:x="urn:x" xmlns:q="{CBC}"><q:ID>9</q:ID></x:Anything>')
        self.assertRan(self.run_parser("ParseEracun", "-i", "a.xml", "-dir", "out"))
        self.assertResult(b"OK")
        self.assertEqual(self.read("out", "header.csv"), header_csv("9"))
        self.assertEqual(self.read("out", "body.csv"), BODY_RECORD)

    def test_document_without_any_header_field(self):
        # A line is something read: the header is one record of empty cells.
        # (A document with neither is refused: see test_parser_document_kinds.)
        self.write("a.xml", f'<a xmlns:cac="{CAC}"><cac:InvoiceLine/></a>')
        self.assertRan(self.run_parser("ParseEracun", "-i", "a.xml", "-dir", "out"))
        self.assertResult(b"OK")
        self.assertEqual(self.read("out", "header.csv"), HEADER_RECORD + b";" * 20 + b"\r\n")
        self.assertEqual(self.read("out", "body.csv"), BODY_RECORD + b";" * 15 + b"\r\n")

    def test_declared_character_sets_are_read(self):
        for encoding in ("windows-1250", "ISO-8859-2", "UTF-16"):
            with self.subTest(encoding=encoding):
                xml = invoice("Č-1", [("1", "Šljive, žuta paprika")]).replace(
                    'encoding="UTF-8"', f'encoding="{encoding}"')
                self.write("enc.xml", xml.encode(encoding.lower().replace("windows-", "cp")))
                self.assertRan(self.run_parser("ParseEracun", "-i", "enc.xml", "-dir", "out"))
                self.assertResult(b"OK")
                self.assertEqual(self.read("out", "header.csv"), header_csv("Č-1"))
                self.assertEqual(self.read("out", "body.csv"),
                                 body_csv(("1", "Šljive, žuta paprika")))

    def test_selection_failures_write_nothing(self):
        self.write("a.xml", invoice("1"))
        self.write("result.txt", "earlier")
        cases = [
            (["-method", "ParseFolder", "-i", ".", "-dir", "out"], "Output argument missing"),
            (["-method", "ParseEracun", "-i", "a.xml", "-dir", "out", "-o"],
             "Output file path is missing"),
            (["-o", "result.txt", "-i", "a.xml", "-dir", "out"], "Method argument missing"),
            (["-method", "parseeracun", "-o", "result.txt", "-i", "a.xml", "-dir", "out"],
             "Method not supported"),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                result = self.run_bridge(PARSER, *args)
                self.assertOutcome(result, RUNNING, line)
                self.assertResult(b"earlier")
                self.assertFalse(os.path.exists(self.path("out")))

    def test_unwritable_result_takes_the_general_failure_path(self):
        self.write("a.xml", invoice("5"))
        os.mkdir(self.path("result-folder"))
        for result_path in ("result-folder", "missing/result.txt"):
            with self.subTest(result=result_path):
                result = self.run_parser("ParseEracun", "-i", "a.xml", "-dir", "out",
                                         result=result_path)
                self.assertGeneralFailure(result, PARSER)
                self.assertEqual(self.read("out", "header.csv"), header_csv("5"))

    def test_an_earlier_service_in_the_registry_wins(self):
        result = self.run_bridge(PARSER, "-api_eracun", "-method", "ParseEracun", "-o", "r.txt")
        self.assertOutcome(result, "Running -api_eracun ", "Method not supported")


class HostileDocumentTest(ParserTestCase):
    """Documents that try to read local files or to exhaust memory fail as
    input errors, quickly, and nothing of the secret reaches any output."""

    SECRET = "TOP-SECRET-7f3a"

    def setUp(self):
        super().setUp()
        self.secret = self.write("secret.txt", self.SECRET)
        self.dtd = self.write("evil.dtd", f'<!ENTITY leak "{self.SECRET}">')

    def outputs(self):
        found = b""
        for folder, _, files in os.walk(self.path("out")):
            for name in files:
                with open(os.path.join(folder, name), "rb") as f:
                    found += f.read()
        return found + self.read("result.txt")

    def test_hostile_documents(self):
        uri = "file://" + self.secret.replace(os.sep, "/")
        laughs = '<!DOCTYPE l [<!ENTITY l0 "lol">' + "".join(
            f'<!ENTITY l{i} "{("&l%d;" % (i - 1)) * 10}">' for i in range(1, 13)) + "]>"
        cases = {
            "external entity": f'<!DOCTYPE I [<!ENTITY x SYSTEM "{uri}">]>'
                               + invoice("&x;").split("?>", 1)[1],
            "external dtd": f'<!DOCTYPE I SYSTEM "{self.dtd}">' + invoice("&leak;").split("?>", 1)[1],
            "parameter entity": f'<!DOCTYPE I [<!ENTITY % p SYSTEM "{self.dtd}"> %p;]>'
                                + invoice("&leak;").split("?>", 1)[1],
            "billion laughs": laughs + invoice("&l12;").split("?>", 1)[1],
        }
        for name, document in cases.items():
            with self.subTest(name):
                self.write("hostile.xml", document)
                result = self.run_parser("ParseEracun", "-i", "hostile.xml", "-dir", "out")
                self.assertRan(result)
                self.assertResultStartsWith(100, "Input error - Error reading or parsing XML file: ")
                self.assertNotIn(self.SECRET.encode(), self.outputs())
                self.assertEqual(self.listing("out"), [])


if __name__ == "__main__":
    unittest.main()
