"""The tables a caller asks for with -extra: which items the flag takes, and
vat.csv, the invoice's VAT breakdown, one record per rate and category, read
from the invoice's own breakdown only (not a line's, not an extension
block's, not an envelope's). Both methods give the same bytes."""

import base64
import os
import re
import shutil
import subprocess
import unittest

from harness import binary_command, running_under_emulator
from parser_support import (CAC, CBC, ParserTestCase, invoice, result_error)

EXT = "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"
RSM = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
RAM = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"

VAT_RECORD = ("Kategorija PDV-a;Stopa;Osnovica;Iznos PDV-a;Šifra razloga oslobođenja;"
              "Razlog oslobođenja;Valuta\r\n").encode("utf-8")


def subtotal(base, amount, category, percent, code="", reason=""):
    exemption = ""
    if code:
        exemption += f"<cbc:TaxExemptionReasonCode>{code}</cbc:TaxExemptionReasonCode>"
    if reason:
        exemption += f"<cbc:TaxExemptionReason>{reason}</cbc:TaxExemptionReason>"
    return (f'<cac:TaxSubtotal><cbc:TaxableAmount currencyID="EUR">{base}</cbc:TaxableAmount>'
            f'<cbc:TaxAmount currencyID="EUR">{amount}</cbc:TaxAmount>'
            f'<cac:TaxCategory><cbc:ID>{category}</cbc:ID><cbc:Percent>{percent}</cbc:Percent>'
            f'{exemption}<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory>'
            f'</cac:TaxSubtotal>')


def ubl(element, content):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<{element} xmlns="urn:oasis:names:specification:ubl:schema:xsd:{element}-2" '
            f'xmlns:cac="{CAC}" xmlns:cbc="{CBC}" xmlns:ext="{EXT}">{content}</{element}>')


# Three rates on one invoice; a breakdown in an extension block, a line's own
# breakdown and a second total in the accounting currency (no subtotals) add
# nothing. Values are taken as written: white space kept, a ';' quoted.
MULTI_RATE = ubl("Invoice", (
    "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent><cac:TaxTotal>"
    + subtotal("1.00", "1.00", "EXT", "99") +
    "</cac:TaxTotal></ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>"
    "<cbc:ID>R-1</cbc:ID><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
    '<cac:TaxTotal><cbc:TaxAmount currencyID="EUR">38.00</cbc:TaxAmount>'
    + subtotal("100.00", "25.00", "S", "25")
    + subtotal("100.00", "13.00", "AA", " 13 ")
    + subtotal("40.00", "0.00", "E", "0", "VATEX-EU-132", "Oslobođeno; čl. 39")
    + '</cac:TaxTotal><cac:TaxTotal><cbc:TaxAmount currencyID="HRK">286.31</cbc:TaxAmount>'
    "</cac:TaxTotal>"
    "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:TaxTotal>" + subtotal("5.00", "5.00", "LINE", "1")
    + "</cac:TaxTotal><cac:Item><cbc:Name>Vijak</cbc:Name></cac:Item></cac:InvoiceLine>"))
MULTI_RATE_VAT = VAT_RECORD + (
    "S;25;100.00;25.00;;;EUR\r\n"
    "AA; 13 ;100.00;13.00;;;EUR\r\n"
    'E;0;40.00;0.00;VATEX-EU-132;"Oslobođeno; čl. 39";EUR\r\n').encode("utf-8")

CREDIT_NOTE = ubl("CreditNote", (
    "<cbc:ID>O-7</cbc:ID><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
    "<cac:TaxTotal>" + subtotal("-10.00", "-2.50", "S", "25") + "</cac:TaxTotal>"
    "<cac:CreditNoteLine><cbc:ID>1</cbc:ID><cac:Item><cbc:Name>Povrat</cbc:Name></cac:Item>"
    "</cac:CreditNoteLine>"))
CREDIT_NOTE_VAT = VAT_RECORD + "S;25;-10.00;-2.50;;;EUR\r\n".encode("utf-8")


def cii_tax(amount, base, category, percent, reason=""):
    exemption = f"<ram:ExemptionReason>{reason}</ram:ExemptionReason>" if reason else ""
    return (f"<ram:ApplicableTradeTax><ram:CalculatedAmount>{amount}</ram:CalculatedAmount>"
            f"<ram:TypeCode>VAT</ram:TypeCode>{exemption}"
            f"<ram:BasisAmount>{base}</ram:BasisAmount><ram:CategoryCode>{category}</ram:CategoryCode>"
            f"<ram:RateApplicablePercent>{percent}</ram:RateApplicablePercent>"
            f"</ram:ApplicableTradeTax>")


# A line's own tax is no breakdown of the invoice.
CROSS_INDUSTRY = (
    f'<?xml version="1.0" encoding="UTF-8"?>\n'
    f'<rsm:CrossIndustryInvoice xmlns:rsm="{RSM}" xmlns:ram="{RAM}">'
    "<rsm:ExchangedDocument><ram:ID>CII-3</ram:ID></rsm:ExchangedDocument>"
    "<rsm:SupplyChainTradeTransaction>"
    "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument>"
    "<ram:LineID>1</ram:LineID></ram:AssociatedDocumentLineDocument>"
    "<ram:SpecifiedLineTradeSettlement>" + cii_tax("", "", "LINE", "25") +
    "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>"
    "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
    + cii_tax("50.00", "200.00", "S", "25")
    + cii_tax("0.00", "30.00", "Z", "0", "Nulta stopa")
    + "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>"
    "</rsm:CrossIndustryInvoice>")
CROSS_INDUSTRY_VAT = VAT_RECORD + (
    "S;25;200.00;50.00;;;EUR\r\n"
    "Z;0;30.00;0.00;;Nulta stopa;EUR\r\n").encode("utf-8")

# An envelope's own breakdown belongs to no invoice.
ENVELOPE = (
    f'<?xml version="1.0" encoding="UTF-8"?>\n'
    f'<Omotnica xmlns="urn:example:omotnica" xmlns:cac="{CAC}" xmlns:cbc="{CBC}">'
    "<cbc:DocumentCurrencyCode>USD</cbc:DocumentCurrencyCode>"
    "<cac:TaxTotal>" + subtotal("9.00", "9.00", "ENV", "9") + "</cac:TaxTotal>"
    + ubl("Invoice", "<cbc:ID>R-2</cbc:ID><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
          "<cac:TaxTotal>" + subtotal("8.00", "2.00", "S", "25") + "</cac:TaxTotal>"
          ).split("\n", 1)[1]
    + "</Omotnica>")
ENVELOPE_VAT = VAT_RECORD + "S;25;8.00;2.00;;;EUR\r\n".encode("utf-8")

VAT_CASES = {
    "multi-rate.xml": (MULTI_RATE, MULTI_RATE_VAT),
    "credit-note.xml": (CREDIT_NOTE, CREDIT_NOTE_VAT),
    "cross-industry.xml": (CROSS_INDUSTRY, CROSS_INDUSTRY_VAT),
    "envelope.xml": (ENVELOPE, ENVELOPE_VAT),
    "no-breakdown.xml": (invoice("R-3", [("1", "Usluga")]), VAT_RECORD),
}

UNKNOWN_EXTRA = ("Input error - -extra has an unknown item '{}'; -extra takes a "
                 "comma-separated list of vat, attachments and checks.")
EMPTY_EXTRA = ("Input error - -extra has an empty item in '{}'; -extra takes a "
               "comma-separated list of vat, attachments and checks.")
NO_EXTRA = ("Input error - -extra has no value; -extra takes a comma-separated list of vat, "
            "attachments and checks.")


class ExtraFlagTest(ParserTestCase):
    # Items are exact: neither case nor white space is forgiven, so that a
    # caller's typo is found at once rather than giving fewer tables.
    REFUSED = {
        "unknown": (["-extra", "pdf"], UNKNOWN_EXTRA.format("pdf")),
        "upper case": (["-extra", "VAT"], UNKNOWN_EXTRA.format("VAT")),
        "space": (["-extra", "vat, attachments"], UNKNOWN_EXTRA.format(" attachments")),
        "trailing comma": (["-extra", "vat,"], EMPTY_EXTRA.format("vat,")),
        "empty": (["-extra", ""], EMPTY_EXTRA.format("")),
        "no value": (["-extra"], NO_EXTRA),
    }

    def test_a_wrong_list_is_refused_before_anything_is_written(self):
        self.write(os.path.join("in", "r.xml"), invoice("R-1", [("1", "Vijak")]))
        for name, (flag, description) in self.REFUSED.items():
            for method in ("ParseEracun", "ParseFolder"):
                with self.subTest(name, method=method):
                    source = os.path.join("in", "r.xml") if method == "ParseEracun" else "in"
                    out = f"{method}-{name}.out"
                    # An earlier folder run's output must not be emptied.
                    self.write(os.path.join(out, "earlier.csv"), "earlier")
                    result = self.run_parser(method, "-i", source, "-dir", out, *flag)
                    self.assertRan(result)
                    self.assertResult(result_error(100, description))
                    self.assertEqual(self.listing(out), ["earlier.csv"])

    def test_the_items_in_any_order_and_repeated(self):
        self.write(os.path.join("in", "r.xml"), MULTI_RATE)
        for items, expected in {"vat": ["body.csv", "header.csv", "vat.csv"],
                                "attachments": ["attachments.csv", "body.csv", "header.csv"],
                                "attachments,vat,vat": ["attachments.csv", "body.csv",
                                                        "header.csv", "vat.csv"]}.items():
            with self.subTest(items):
                result = self.run_parser("ParseEracun", "-i", os.path.join("in", "r.xml"),
                                         "-dir", items + ".out", "-extra", items)
                self.assertRan(result)
                self.assertResult(b"OK")
                self.assertEqual(sorted(self.listing(items + ".out")), expected)


class VatBreakdownTest(ParserTestCase):
    def test_each_invoice_with_parse_eracun(self):
        for name, (xml, expected) in VAT_CASES.items():
            with self.subTest(name):
                self.write(os.path.join("in", name), xml)
                result = self.run_parser("ParseEracun", "-i", os.path.join("in", name),
                                         "-dir", name + ".out", "-extra", "vat",
                                         result=name + ".result")
                self.assertRan(result)
                self.assertResult(b"OK", name=name + ".result")
                self.assertEqual(self.read(name + ".out", "vat.csv"), expected)

    def test_a_folder_puts_each_breakdown_beside_its_tables(self):
        for name, (xml, _) in VAT_CASES.items():
            self.write(os.path.join("in", name), xml)
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out", "-extra", "vat"))
        self.assertResult(b"OK")
        for name, (_, expected) in VAT_CASES.items():
            with self.subTest(name):
                folder = os.path.join("out", os.path.splitext(name)[0])
                self.assertEqual(sorted(self.listing(folder)), ["body.csv", "header.csv", "vat.csv"])
                self.assertEqual(self.read(folder, "vat.csv"), expected)

    def test_without_the_flag_only_the_two_tables(self):
        self.write(os.path.join("in", "r.xml"), MULTI_RATE)
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResult(b"OK")
        self.assertEqual(sorted(self.listing("out", "r")), ["body.csv", "header.csv"])

    def test_a_refused_document_gets_no_breakdown(self):
        order = ubl("Order", "<cbc:ID>N-1</cbc:ID><cac:TaxTotal>"
                    + subtotal("1.00", "0.25", "S", "25") + "</cac:TaxTotal>")
        self.write(os.path.join("in", "order.xml"), order)
        result = self.run_parser("ParseEracun", "-i", os.path.join("in", "order.xml"),
                                 "-dir", "out", "-extra", "vat,attachments")
        self.assertRan(result)
        self.assertEqual(self.read("result.txt")[:15], b"error_code: 300")
        self.assertEqual(self.listing("out"), [])


PDF = b"%PDF-1.4\n%%EOF\n"
# One invoice of each table: a breakdown and an embedded file.
WITH_EXTRAS = ubl("Invoice", (
    "<cbc:ID>R-9</cbc:ID><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
    "<cac:AdditionalDocumentReference><cbc:ID>1</cbc:ID><cac:Attachment>"
    '<cbc:EmbeddedDocumentBinaryObject mimeCode="application/pdf" filename="racun.pdf">'
    + base64.b64encode(PDF).decode() + "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>"
    "</cac:AdditionalDocumentReference>"
    '<cac:TaxTotal><cbc:TaxAmount currencyID="EUR">25.00</cbc:TaxAmount>'
    + subtotal("100.00", "25.00", "S", "25") + "</cac:TaxTotal>"
    "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item><cbc:Name>Vijak</cbc:Name></cac:Item>"
    "</cac:InvoiceLine>"))
TABLES = ("header.csv", "body.csv", "vat.csv", "attachments.csv")


@unittest.skipUnless(os.name == "posix" and not running_under_emulator()
                     and shutil.which("strace"), "needs strace on Linux")
class WholeTablesTest(ParserTestCase):
    """A disk that fills up at any write, or a kill before any write, leaves
    each table and the result file whole: the old one or the new one, never a
    cut or emptied one."""

    def faulted(self, fault, *args):
        env = self.env()
        # LeakSanitizer's check at exit stops the process with ptrace, which
        # a process under strace cannot take.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("detect_leaks=1", "detect_leaks=0")
        completed = subprocess.run(
            ["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=write",
             "-e", f"inject=write:{fault}"] + binary_command() +
            ["-api_parser", "-method"] + list(args),
            env=env, cwd=self.tmp, capture_output=True, timeout=120)
        if completed.returncode != 0 and b"ptrace" in completed.stderr:
            self.skipTest("ptrace is not permitted here")
        return completed

    def new_tables(self):
        self.assertRan(self.run_parser("ParseEracun", "-i", "r.xml", "-dir", "new", "-extra",
                                       "vat,attachments", result="new.txt"))
        self.assertResult(b"OK", name="new.txt")
        return {name: self.read("new", name) for name in TABLES}

    def assertWholeResult(self, old):
        if not os.path.exists(self.path("result.txt")):
            self.assertIsNone(old)
            return
        text = self.read("result.txt")
        self.assertTrue(text in (old, b"OK") or re.fullmatch(
            rb"error_code: [0-9]{3}\r\ndescription: [^\r\n]+", text), text)

    def test_parse_eracun_keeps_the_old_tables_or_writes_the_new_ones_whole(self):
        self.write("r.xml", WITH_EXTRAS)
        new = self.new_tables()
        old = {name: b"old " + name.encode() + b"\r\n" for name in TABLES}
        faults = ([f"error=ENOSPC:when={n}+" for n in range(1, 9)] +
                  [f"signal=KILL:when={n}" for n in range(1, 9)])
        for fault in faults:
            with self.subTest(fault):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                for name, data in old.items():
                    self.write(os.path.join("out", name), data)
                self.write("result.txt", b"old result")
                self.faulted(fault, "ParseEracun", "-o", "result.txt", "-i", "r.xml",
                             "-dir", "out", "-extra", "vat,attachments")
                for name in TABLES:
                    self.assertIn(self.read("out", name), (old[name], new[name]), name)
                self.assertWholeResult(b"old result")
                if fault.startswith("error"):  # a run that ends itself leaves nothing beside
                    self.assertEqual([n for n in self.listing("out") if n.startswith("~")], [])

    def test_parse_folder_writes_each_table_whole_or_not_at_all(self):
        self.write("r.xml", WITH_EXTRAS)
        new = self.new_tables()
        for name in ("a.xml", "b.xml"):
            self.write(os.path.join("in", name), WITH_EXTRAS)
        faults = ([f"error=ENOSPC:when={n}+" for n in range(1, 14)] +
                  [f"signal=KILL:when={n}" for n in range(1, 14)])
        for fault in faults:
            with self.subTest(fault):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                if os.path.exists(self.path("result.txt")):
                    os.remove(self.path("result.txt"))
                self.faulted(fault, "ParseFolder", "-o", "result.txt", "-i", "in",
                             "-dir", "out", "-extra", "vat,attachments")
                for subfolder in ("a", "b"):
                    for name in TABLES:
                        path = os.path.join("out", subfolder, name)
                        if os.path.exists(self.path(path)):
                            self.assertEqual(self.read(path), new[name], path)
                self.assertWholeResult(None)


if __name__ == "__main__":
    unittest.main()
