"""attachments.csv and the folder `attachments` (-extra attachments): every
embedded file of an invoice saved under a name of the bridge's choosing, and
nothing a hostile document names: no file outside the folder, no extension
Windows runs, no file replaced, no payload saved unless it decodes strictly.
An attachment that cannot be saved never fails the invoice."""

import base64
import os
import shutil
import unittest

from harness import running_under_emulator
from parser_support import CAC, CBC, ParserTestCase, header_csv

RSM = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
RAM = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"

LABELS = ["Redni broj", "Oznaka", "Opis", "Izvorni naziv", "Vrsta", "Datoteka", "Veličina",
          "Poveznica", "Napomena"]
LABEL_RECORD = (";".join(LABELS) + "\r\n").encode("utf-8")

PDF = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256))
EXE = b"MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff" + bytes(64)
# Names Windows would run or open as a program, whatever their case.
RUNNABLE = (".exe", ".js", ".lnk", ".hta", ".bat", ".cmd", ".scr", ".vbs", ".ps1", ".msi",
            ".jar", ".url", ".com", ".pif", ".wsf", ".reg", ".cpl", ".msc", ".vbe", ".jse")
DEVICES = {"CON", "PRN", "AUX", "NUL"} | {f"{d}{n}" for d in ("COM", "LPT") for n in range(10)}


def b64(data):
    return base64.b64encode(data).decode("ascii")


def reference(ref_id, payload=None, filename=None, mime=None, uri=None, description=None):
    attributes = ""
    if mime is not None:
        attributes += f' mimeCode="{mime}"'
    if filename is not None:
        attributes += f' filename="{filename}"'
    attachment = ""
    if payload is not None:
        attachment += (f"<cbc:EmbeddedDocumentBinaryObject{attributes}>{payload}"
                       f"</cbc:EmbeddedDocumentBinaryObject>")
    if uri is not None:
        attachment += f"<cac:ExternalReference><cbc:URI>{uri}</cbc:URI></cac:ExternalReference>"
    described = (f"<cbc:DocumentDescription>{description}</cbc:DocumentDescription>"
                 if description is not None else "")
    return (f"<cac:AdditionalDocumentReference><cbc:ID>{ref_id}</cbc:ID>{described}"
            f"<cac:Attachment>{attachment}</cac:Attachment></cac:AdditionalDocumentReference>")


def ubl_invoice(number, references):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" '
            f'xmlns:cac="{CAC}" xmlns:cbc="{CBC}"><cbc:ID>{number}</cbc:ID>'
            + "".join(references) +
            "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item><cbc:Name>Usluga</cbc:Name></cac:Item>"
            "</cac:InvoiceLine></Invoice>")


def wrapped(text, width=76):
    return "\r\n".join(text[i:i + width] for i in range(0, len(text), width))


# name -> (reference, the decoded content when it must be saved, else None)
HOSTILE = {
    "parent steps": (reference("1", b64(PDF), "../../x.pdf", "application/pdf"), PDF),
    "drive path": (reference("2", b64(PDF), "C:\\x.pdf", "application/pdf"), PDF),
    "device": (reference("3", b64(PDF), "CON.pdf", "application/pdf"), PDF),
    "device with space": (reference("4", b64(PDF), "con .pdf", "application/pdf"), PDF),
    "stream name": (reference("5", b64(PDF), "a:b.pdf", "application/pdf"), PDF),
    "control character": (reference("6", b64(PDF), "a&#9;b.pdf", "application/pdf"), PDF),
    "300 characters": (reference("7", b64(PDF), "a" * 296 + ".pdf", "application/pdf"), PDF),
    "long Croatian": (reference("8", b64(PDF), "č" * 296 + ".pdf", "application/pdf"), PDF),
    "double extension": (reference("9", b64(PDF), "invoice.pdf.exe", "application/pdf"), PDF),
    "script": (reference("10", b64(b"alert(1)"), "run.js", "text/javascript"), b"alert(1)"),
    "dot and space": (reference("11", b64(PNG), "slika. ", "image/png"), PNG),
    "no name": (reference("12", b64(PNG), None, "image/png"), PNG),
    "line-wrapped": (reference("13", wrapped(b64(bytes(range(256)) * 8)), "tablica.csv",
                               "text/csv"), bytes(range(256)) * 8),
    "fake pdf": (reference("14", b64(EXE), "racun.pdf", "application/pdf"), EXE),
    "executable": (reference("15", b64(EXE), "setup.exe", "application/x-msdownload"), EXE),
    "shortcut": (reference("16", b64(b"[InternetShortcut]\r\nURL=file:///C:/x\r\n"), "a.url",
                           "text/plain"), b"[InternetShortcut]\r\nURL=file:///C:/x\r\n"),
    "invalid base64": (reference("17", "QUJD*RUZH", "a.pdf", "application/pdf"), None),
    "wrong padding": (reference("18", "QUI", "b.pdf", "application/pdf"), None),
    "padding inside": (reference("19", "QQ==QUJD", "c.pdf", "application/pdf"), None),
    "empty payload": (reference("20", "", "d.pdf", "application/pdf"), None),
    "only white space": (reference("21", " \r\n\t ", "e.pdf", "application/pdf"), None),
    "link only": (reference("22", uri="https://example.com/racun.pdf?a=1;b=2"), None),
}


class AttachmentsTest(ParserTestCase):
    def convert(self, xml, method="ParseEracun", out="out", extra="attachments"):
        self.write(os.path.join("in", "racun.xml"), xml)
        source = os.path.join("in", "racun.xml") if method == "ParseEracun" else "in"
        result = self.run_parser(method, "-i", source, "-dir", out, "-extra", extra)
        self.assertRan(result)

    def records(self, *folder):
        return self.assertWellFormedCsv(self.read(*folder, "attachments.csv"), len(LABELS))

    def tree(self):
        found = set()
        for folder, _, files in os.walk(self.path()):
            found.update(os.path.relpath(os.path.join(folder, f), self.path()) for f in files)
        return found

    def assertSafeName(self, name):
        self.assertNotRegex(name, r'[<>:"/\\|?*\x00-\x1f]')
        self.assertFalse(name.endswith((".", " ")), name)
        self.assertFalse(name.lower().endswith(RUNNABLE), name)
        self.assertNotIn(name.split(".")[0].rstrip(" ").upper(), DEVICES)
        self.assertLessEqual(len(name.encode("utf-8")), 255)

    def test_hostile_references_are_saved_safely_or_not_at_all(self):
        xml = ubl_invoice("R-1", [ref for ref, _ in HOSTILE.values()])
        self.convert(xml)
        self.assertResult(b"OK")
        # The tables are as without the extra.
        self.assertEqual(self.read("out", "header.csv")[:len(header_csv("R-1"))], header_csv("R-1"))
        records = self.records("out")
        self.assertEqual(records[0], LABELS)
        rows = records[1:]
        self.assertEqual([r[0] for r in rows], [str(n) for n in range(1, len(HOSTILE) + 1)])
        saved = os.listdir(self.path("out", "attachments"))
        self.assertEqual(sorted(saved), sorted(r[5] for r in rows if r[5]))
        self.assertEqual(len(set(n.lower() for n in saved)), len(saved))
        # Nothing outside the output folder but the input and the result.
        outside = {p for p in self.tree() if not p.startswith("out" + os.sep)}
        self.assertEqual(outside, {os.path.join("in", "racun.xml"), "result.txt"})
        for (name, (_, content)), row in zip(HOSTILE.items(), rows):
            with self.subTest(name):
                if content is None:
                    self.assertEqual(row[5:7], ["", ""])
                    self.assertTrue(row[8], row)
                    continue
                self.assertSafeName(row[5])
                self.assertEqual(self.read("out", "attachments", row[5]), content)
                self.assertEqual(row[6], str(len(content)))

    def test_what_each_hostile_name_becomes(self):
        self.convert(ubl_invoice("R-1", [ref for ref, _ in HOSTILE.values()]))
        rows = {name: row for name, row in zip(HOSTILE, self.records("out")[1:])}
        expected = {
            "parent steps": ("x.pdf", ""),
            "drive path": ("x-2.pdf", ""),
            "device": ("_CON.pdf", ""),
            "stream name": ("a_b.pdf", ""),
            "control character": ("a_b-2.pdf", ""),
            "double extension": ("invoice.pdf.pdf", ""),
            "no name": ("prilog-12.png", ""),
            "line-wrapped": ("tablica.csv", ""),
        }
        for name, (file_name, note) in expected.items():
            with self.subTest(name):
                self.assertEqual(rows[name][5], file_name)
                self.assertEqual(rows[name][8], note)
        for name in ("fake pdf", "executable", "script"):
            with self.subTest(name):
                self.assertTrue(rows[name][5].endswith(".bin"), rows[name])
        self.assertIn("application/pdf", rows["fake pdf"][8])
        link = rows["link only"]
        self.assertEqual(link[1:8], ["22", "", "", "", "", "", "https://example.com/racun.pdf?a=1;b=2"])
        long_name = rows["300 characters"][5]
        self.assertTrue(long_name.endswith(".pdf") and long_name.startswith("aaaa"), long_name)
        self.assertEqual(rows["parent steps"][3:5], ["../../x.pdf", "application/pdf"])

    def test_an_invoice_without_references_gets_the_labels_alone(self):
        self.convert(ubl_invoice("R-2", []))
        self.assertResult(b"OK")
        self.assertEqual(self.read("out", "attachments.csv"), LABEL_RECORD)
        self.assertEqual(sorted(self.listing("out")), ["attachments.csv", "body.csv", "header.csv"])

    def test_a_later_run_never_replaces_an_earlier_file(self):
        xml = ubl_invoice("R-3", [reference("1", b64(PDF), "racun.pdf", "application/pdf")])
        self.write(os.path.join("out", "attachments", "racun.pdf"), b"the earlier run's file")
        self.convert(xml)
        self.assertResult(b"OK")
        self.assertEqual(self.read("out", "attachments", "racun.pdf"), b"the earlier run's file")
        self.assertEqual(self.records("out")[1][5], "racun-2.pdf")
        self.assertEqual(self.read("out", "attachments", "racun-2.pdf"), PDF)

    def test_names_run_out_of_numbers_and_the_file_is_saved_all_the_same(self):
        # A folder reused for a thousand imports of racun.pdf, and an invoice
        # carrying 1,001 files named a.pdf: past "-1000" a file gets a random
        # mark, never a failure and never another file's place.
        def reused_folder():
            earlier = ["racun.pdf"] + [f"racun-{n}.pdf" for n in range(2, 1001)]
            for name in earlier:
                self.write(os.path.join("out", "attachments", name), name)
            return [reference("1", b64(PDF), "racun.pdf", "application/pdf")], earlier

        def one_invoice():
            return [reference(str(n), b64(PDF), "a.pdf", "application/pdf")
                    for n in range(1, 1002)], []

        for label, make in [("reused folder", reused_folder), ("one invoice", one_invoice)]:
            with self.subTest(label):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                references, earlier = make()
                self.convert(ubl_invoice("R-6", references))
                self.assertResult(b"OK")
                rows = self.records("out")[1:]
                self.assertEqual(len(rows), len(references))
                saved = [row[5] for row in rows]
                self.assertEqual(len(set(saved)), len(saved))
                stem = "racun" if earlier else "a"
                self.assertRegex(saved[-1], rf"^{stem}-[0-9a-f]{{8}}\.pdf$")
                for name in saved:
                    self.assertSafeName(name)
                    self.assertEqual(self.read("out", "attachments", name), PDF)
                for name in earlier:
                    self.assertEqual(self.read("out", "attachments", name), name.encode())
                self.assertEqual(sorted(self.listing("out", "attachments")),
                                 sorted(earlier + saved))

    @unittest.skipIf(running_under_emulator(), "wine shows a host link as the folder it names")
    def test_a_link_where_the_folder_should_be_is_an_output_error(self):
        xml = ubl_invoice("R-4", [reference("1", b64(PDF), "racun.pdf", "application/pdf")])
        os.makedirs(self.path("elsewhere"))
        os.makedirs(self.path("out"))
        os.symlink(self.path("elsewhere"), self.path("out", "attachments"))
        self.convert(xml)
        self.assertResultStartsWith(200, "Output error - Error writing attachment: ")
        self.assertEqual(os.listdir(self.path("elsewhere")), [])

    def test_cross_industry_references(self):
        xml = (f'<?xml version="1.0" encoding="UTF-8"?>\n'
               f'<rsm:CrossIndustryInvoice xmlns:rsm="{RSM}" xmlns:ram="{RAM}">'
               "<rsm:ExchangedDocument><ram:ID>CII-1</ram:ID></rsm:ExchangedDocument>"
               "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement>"
               "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>TS-1</ram:IssuerAssignedID>"
               "<ram:URIID>https://example.com/ts</ram:URIID><ram:TypeCode>916</ram:TypeCode>"
               "<ram:Name>Evidencija sati</ram:Name>"
               f'<ram:AttachmentBinaryObject mimeCode="text/csv" filename="sati.csv">'
               f"{b64(b'dan;sati')}</ram:AttachmentBinaryObject>"
               "</ram:AdditionalReferencedDocument>"
               "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>N-9</ram:IssuerAssignedID>"
               "<ram:TypeCode>130</ram:TypeCode></ram:AdditionalReferencedDocument>"
               "</ram:ApplicableHeaderTradeAgreement></rsm:SupplyChainTradeTransaction>"
               "</rsm:CrossIndustryInvoice>")
        self.convert(xml, extra="vat,attachments")
        self.assertResult(b"OK")
        self.assertEqual(self.records("out")[1:], [[
            "1", "TS-1", "Evidencija sati", "sati.csv", "text/csv", "sati.csv", "8",
            "https://example.com/ts", ""]])
        self.assertEqual(self.read("out", "attachments", "sati.csv"), b"dan;sati")

    def test_a_folder_run_keeps_each_invoices_files_apart(self):
        for number in ("A", "B"):
            self.write(os.path.join("in", number + ".xml"), ubl_invoice(
                number, [reference("1", b64(number.encode() * 10), "racun.pdf", "text/plain")]))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out", "-extra",
                                       "attachments"))
        self.assertResult(b"OK")
        for number in ("A", "B"):
            with self.subTest(number):
                self.assertEqual(self.listing("out", number, "attachments"), ["racun.txt"])
                self.assertEqual(self.read("out", number, "attachments", "racun.txt"),
                                 number.encode() * 10)

    def test_an_attachment_over_64_mib_is_listed_not_saved(self):
        big = b64(bytes(64 * 1024 * 1024 + 1))
        self.convert(ubl_invoice("R-5", [reference("1", big, "velik.pdf", "application/pdf")]))
        self.assertResult(b"OK")
        row = self.records("out")[1]
        self.assertEqual(row[5:7], ["", ""])
        self.assertIn("64 MiB", row[8])
        self.assertFalse(os.path.exists(self.path("out", "attachments")))


if __name__ == "__main__":
    unittest.main()
