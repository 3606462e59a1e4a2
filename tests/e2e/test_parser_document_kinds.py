"""What the CSV files hold for the documents users receive besides plain
invoices: credit and debit notes, whose lines have names of their own, and
documents with UBL extension blocks (national tax breakdowns, signatures),
which reuse the invoice's element names and must not be read. Both methods
give the same bytes."""

import os
import unittest

from parser_support import (BODY_RECORD, CAC, CBC, HEADER_RECORD, ParserTestCase)

EXT = "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"
SCHEMA = "urn:oasis:names:specification:ubl:schema:xsd:"


def document(element, namespace, content):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<{element} xmlns="{namespace}" xmlns:cac="{CAC}" xmlns:cbc="{CBC}" '
            f'xmlns:ext="{EXT}">{content}</{element}>')


def note_lines(kind, quantity):
    """Two lines of a credit or debit note, the second with an allowance."""
    return (f'<cac:{kind}Line><cbc:ID>1</cbc:ID>'
            f'<cbc:{quantity} unitCode="H87">2</cbc:{quantity}>'
            f'<cbc:LineExtensionAmount currencyID="EUR">20.00</cbc:LineExtensionAmount>'
            f'<cac:Item><cbc:Name>Vijak</cbc:Name></cac:Item>'
            f'<cac:Price><cbc:PriceAmount currencyID="EUR">10.00</cbc:PriceAmount></cac:Price>'
            f'</cac:{kind}Line>'
            f'<cac:{kind}Line><cbc:ID>2</cbc:ID>'
            f'<cbc:{quantity} unitCode="KGM">1.5</cbc:{quantity}>'
            f'<cbc:LineExtensionAmount currencyID="EUR">9.00</cbc:LineExtensionAmount>'
            f'<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>'
            f'<cbc:AllowanceChargeReason>Rabat</cbc:AllowanceChargeReason>'
            f'<cbc:MultiplierFactorNumeric>10</cbc:MultiplierFactorNumeric>'
            f'<cbc:Amount currencyID="EUR">1.00</cbc:Amount>'
            f'<cbc:BaseAmount currencyID="EUR">10.00</cbc:BaseAmount></cac:AllowanceCharge>'
            f'<cac:Item><cbc:Name>Čavli</cbc:Name></cac:Item>'
            f'</cac:{kind}Line>')


NOTE_BODY = BODY_RECORD + (
    "1;2;H87;20.00;;;;;;Vijak;;;;10.00;;\r\n"
    "2;1.5;KGM;9.00;1.00;10.00;Rabat;10;;Čavli;;;;;;\r\n").encode("utf-8")


def header(number, tax_exclusive="", line_extension=""):
    cells = [number] + [""] * 20
    cells[12] = cells[16] = tax_exclusive
    # A document without its own total takes the first line's amount: header
    # fields are searched at any depth.
    cells[15] = line_extension
    return HEADER_RECORD + (";".join(cells) + "\r\n").encode("utf-8")


NATIONAL_BLOCK = (
    "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent>"
    '<hr:Data xmlns:hr="urn:example:national"><hr:TaxTotal>'
    "<cbc:TaxAmount>2500.00</cbc:TaxAmount><hr:Category><cbc:ID>S</cbc:ID></hr:Category>"
    "</hr:TaxTotal><hr:Totals><cbc:TaxExclusiveAmount>12000.00</cbc:TaxExclusiveAmount>"
    "</hr:Totals><cac:InvoiceLine><cbc:ID>X</cbc:ID></cac:InvoiceLine></hr:Data>"
    "</ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>")

# name -> (document, header.csv, body.csv)
CASES = {
    "credit-note.xml": (
        document("CreditNote", SCHEMA + "CreditNote-2",
                 "<cbc:ID>CN-1</cbc:ID>" + note_lines("CreditNote", "CreditedQuantity")),
        header("CN-1", line_extension="20.00"), NOTE_BODY),
    "debit-note.xml": (
        document("DebitNote", SCHEMA + "DebitNote-2",
                 "<cbc:ID>DN-1</cbc:ID>" + note_lines("DebitNote", "DebitedQuantity")),
        header("DN-1", line_extension="20.00"), NOTE_BODY),
    # Only the document element says what the lines are called: a credit note
    # wrapped in another document is read with the invoice map.
    "wrapped-credit-note.xml": (
        document("Envelope", "urn:example:envelope",
                 f'<CreditNote xmlns="{SCHEMA}CreditNote-2"><cbc:ID>CN-2</cbc:ID>'
                 + note_lines("CreditNote", "CreditedQuantity") + "</CreditNote>"),
        header("CN-2", line_extension="20.00"), BODY_RECORD),
    "with-extensions.xml": (
        document("Invoice", SCHEMA + "Invoice-2",
                 NATIONAL_BLOCK + "<cbc:ID>15-1-1</cbc:ID><cac:LegalMonetaryTotal>"
                 "<cbc:TaxExclusiveAmount>10000.00</cbc:TaxExclusiveAmount>"
                 "</cac:LegalMonetaryTotal><cac:InvoiceLine><cbc:ID>1</cbc:ID>"
                 "<cac:Item><cbc:Name>Najam</cbc:Name></cac:Item></cac:InvoiceLine>"),
        header("15-1-1", "10000.00"),
        BODY_RECORD + "1;;;;;;;;;Najam;;;;;;\r\n".encode("utf-8")),
}


class DocumentKindsTest(ParserTestCase):
    def test_each_document_with_parse_eracun(self):
        for name, (xml, expected_header, expected_body) in CASES.items():
            with self.subTest(name):
                self.write(os.path.join("in", name), xml)
                result = self.run_parser("ParseEracun", "-i", os.path.join("in", name),
                                         "-dir", name + ".out", result=name + ".result")
                self.assertRan(result)
                self.assertResult(b"OK", name=name + ".result")
                self.assertEqual(self.read(name + ".out", "header.csv"), expected_header)
                self.assertEqual(self.read(name + ".out", "body.csv"), expected_body)

    def test_the_same_documents_as_one_folder(self):
        for name, (xml, _, _) in CASES.items():
            self.write(os.path.join("in", name), xml)
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResult(b"OK")
        for name, (_, expected_header, expected_body) in CASES.items():
            with self.subTest(name):
                folder = os.path.join("out", os.path.splitext(name)[0])
                self.assertEqual(self.read(folder, "header.csv"), expected_header)
                self.assertEqual(self.read(folder, "body.csv"), expected_body)


if __name__ == "__main__":
    unittest.main()
