#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds come from the test fixtures: the JSON texts of the unit tests (raw
string literals that hold JSON), typical answers of the web services as the
end-to-end tests serve them, argument vectors of the end-to-end tests, the
example invoice and small invoices like those of the parser's tests.
Files are named by the SHA-1 of their content, as libFuzzer names its own.

Usage: fuzz/make-seeds.py   (run from anywhere; rewrites the corpus folders)
"""

import base64
import gzip
import hashlib
import json
import pathlib
import re
import shutil
import string
import zlib

HERE = pathlib.Path(__file__).resolve().parent
UNIT = HERE.parent / "tests" / "unit"

INBOX_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
              "StatusName", "SenderBusinessNumber", "SenderBusinessUnit", "SenderBusinessName",
              "Updated", "Sent", "Delivered", "Imported"]
OUTBOX_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
               "StatusName", "RecipientBusinessNumber", "RecipientBusinessUnit",
               "RecipientBusinessName", "Created", "Updated", "Sent", "Delivered", "Issued",
               "Imported"]
SENT_KEYS = ["ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId",
             "StatusName", "RecipientBusinessNumber", "RecipientBusinessUnit",
             "RecipientBusinessName", "Created", "Sent", "Modified", "Delivered"]


def item(keys, n):
    return {key: (n if key in ("ElectronicId", "StatusId") else f"{key[:3]}{n}") for key in keys}


INBOX = json.dumps([item(INBOX_KEYS, 1), {**item(INBOX_KEYS, 2), "Extra": None}])
OUTBOX = json.dumps([item(OUTBOX_KEYS, 1), item(OUTBOX_KEYS, 2)])
SENT = json.dumps(item(SENT_KEYS, 7), ensure_ascii=False)
FISCALIZATION = json.dumps([{"ElectronicId": 5, "messages": [
    {"MessageType": 1, "IsSuccess": True, "Note": "Račun \"7\"; ok\nnext"},
    {"MessageType": 2, "IsSuccess": False}]}], ensure_ascii=False)
ACCOUNTS = json.dumps({"accounts": [{"iban": "HR1210010051863000160", "currency": "EUR",
                                     "balance": -12.5e3, "name": "Tekući račun"}],
                       "count": 1, "next": None}, ensure_ascii=False)
STATEMENTS = json.dumps([{"format": "pdf", "downloadLink": "https://localhost/s/1"},
                         {"format": "camt.053", "downloadLink": "https://localhost/s/2"}])
ANSWERS = [INBOX, OUTBOX, SENT, FISCALIZATION, ACCOUNTS, STATEMENTS,
           '{"Message": "An error has occurred."}', "[]", "{}", "null", "1e400", '"x"']


def unit_test_json():
    """JSON texts written as raw string literals in the unit tests."""
    texts = []
    for source in sorted(UNIT.glob("json_*_test.cpp")) + sorted(UNIT.glob("csv_*_test.cpp")):
        code = source.read_text(encoding="utf-8")
        # Adjacent literals form one text.
        for run in re.finditer(r'(?:R"\((.*?)\)"\s*)+', code, re.S):
            text = "".join(re.findall(r'R"\((.*?)\)"', run.group(0), re.S))
            try:
                json.loads(text)
            except ValueError:
                continue
            texts.append(text)
    return texts


ARGUMENT_VECTORS = [
    ["-api_eracun", "-method", "Ping", "-o", "out.txt"],
    ["-api_eracun", "-method", "QueryInbox", "-o", "out.csv", "-Username", "u", "-Password", "p",
     "-CompanyId", "1", "-SoftwareId", "s", "-From", "2024-01-01", "-StatusId", "30"],
    ["-api_eracun", "-method", "Send", "-o", "out.csv", "-file", "doc.xml", "-Username", "u",
     "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s", "-CompanyBu", "doc.xml"],
    ["-api_eracun", "-method", "Send", "-o", "o", "-file", "latin2.xml", "-file", "doc.xml",
     "-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"],
    ["-api_eracun", "-method", "NotifyImport", "-o", "o", "-Username", "u", "-Password", "p",
     "-CompanyId", "1", "-SoftwareId", "s", "-ElectronicId", "X-42"],
    ["-api_eracun", "-method", "CheckIdentifier", "-o", "-Username", "-Username", "u",
     "-Password", "-api_eplati", "-CompanyId", "", "-SoftwareId", "s", "-IdentifierType", "0"],
    ["-api_eracun", "-method", "FiscalizationStatusSender", "-o", "o", "-Username", "u",
     "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s", "-ElectronicId", "5",
     "-IsSuccess", "true", "-DateTo"],
    ["-api_eplati", "-method", "GetAccounts", "-o", "a.xml", "-username", "u", "-password", "p",
     "-companyId", "c", "-softwareId", "s", "-debtorAccount", "HR1210010051863000160"],
    ["-api_eplati", "-method", "GetTransactions", "-o", "t.xml", "-username", "u", "-password",
     "p", "-companyId", "c", "-softwareId", "s", "-bookingStatus", "booked", "-merDateFrom",
     "2024-01-01", "-merDateTo", "2024-01-31", "-ownerAccount", "HR1", "-debtorAccount"],
    ["-api_eplati", "-method", "GetBankStatements", "-o", "stm", "-username", "u", "-password",
     "p", "-companyId", "c", "-softwareId", "s", "-merDateFrom", "a", "-merDateTo", "b",
     "-merFormat", "pdf"],
    ["-api_parser", "-api_eplati", "-method", "GetConsentURL", "-o", "c.xml", "-Username", "u"],
    ["-api_eracun", "-method", "ping", "-o", "x"],
    ["-api_velmora", "-method", "status", "-o", "s.txt", "-version", "2.5", "-oib", "1234"],
    ["-api_velmora", "-method", "downloadVersion", "-o", "update.zip", "-version"],
    ["-api_velmora", "-method", "ping", "-o", "-api_eracun"],
    ["-api_parser", "-method", "ParseEracun", "-o", "result.txt", "-i", "doc.xml", "-dir", "out"],
    ["-api_parser", "-method", "ParseFolder", "-o"],
    ["-api_eracun", "-o", "x", "-method"],
]


UBL = ("xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' "
       "xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2' "
       "xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'")
INVOICES = [
    f"<Invoice {UBL}><cbc:ID>R-7/1</cbc:ID><cbc:IssueDate>2024-05-01</cbc:IssueDate>"
    "<cac:TaxTotal><cbc:TaxAmount currencyID='EUR'>25.00</cbc:TaxAmount></cac:TaxTotal>"
    "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode='H87'>2</cbc:InvoicedQuantity>"
    "<cac:Item><cbc:Name>Vijak; \"M6\"</cbc:Name></cac:Item>"
    "<cac:Price><cbc:PriceAmount>1.5</cbc:PriceAmount></cac:Price></cac:InvoiceLine>"
    "<cac:InvoiceLine><cbc:ID>2</cbc:ID><cac:Item><cbc:Description>red 1\nred 2</cbc:Description>"
    "</cac:Item></cac:InvoiceLine></Invoice>",
    # The same namespaces under other prefixes, and a default namespace.
    "<x:Invoice xmlns:x='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' "
    "xmlns:a='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2' "
    "xmlns='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>"
    "<ID>B-2</ID><a:InvoiceLine><ID>9</ID></a:InvoiceLine></x:Invoice>",
    # Internal entities, a character reference, CDATA and a comment.
    f"<!DOCTYPE Invoice [<!ENTITY firma 'Đurđevac d.o.o. &amp; sin'>]><Invoice {UBL}>"
    "<cbc:ID>&firma;&#x10D;</cbc:ID><!-- c --><cac:InvoiceLine><cbc:ID><![CDATA[<1>]]></cbc:ID>"
    "</cac:InvoiceLine></Invoice>",
    # A declared single-byte encoding with Croatian letters.
    "<?xml version='1.0' encoding='windows-1250'?>" + f"<Invoice {UBL}><cbc:ID>\u010d\u0107\u017e"
    "\u0161\u0111</cbc:ID></Invoice>",
    f"<CreditNote {UBL}><cbc:ID>CN-1</cbc:ID></CreditNote>",
    # A Croatian one: its extension block with the Croatian totals, a
    # signature holding an empty element, dates with a time zone, a charge.
    f"<Invoice {UBL} xmlns:ext='urn:oasis:names:specification:ubl:schema:xsd:"
    "CommonExtensionComponents-2' xmlns:sig='urn:oasis:names:specification:ubl:schema:xsd:"
    "CommonSignatureComponents-2' xmlns:hr='urn:mfin.gov.hr:schema:xsd:"
    "HRExtensionAggregateComponents-1'><ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent>"
    "<hr:HRFISK20Data><hr:HRTaxTotal><cbc:TaxAmount>25.00</cbc:TaxAmount><hr:HRTaxSubtotal>"
    "<cbc:TaxableAmount>3</cbc:TaxableAmount><cbc:TaxAmount>0</cbc:TaxAmount><hr:HRTaxCategory>"
    "<cbc:ID>O</cbc:ID><cbc:Name>HR:PP</cbc:Name><cbc:Percent>0</cbc:Percent></hr:HRTaxCategory>"
    "</hr:HRTaxSubtotal></hr:HRTaxTotal><hr:HRLegalMonetaryTotal><cbc:TaxExclusiveAmount>100"
    "</cbc:TaxExclusiveAmount><hr:OutOfScopeOfVATAmount>3</hr:OutOfScopeOfVATAmount>"
    "</hr:HRLegalMonetaryTotal></hr:HRFISK20Data></ext:ExtensionContent></ext:UBLExtension>"
    "<ext:UBLExtension><ext:ExtensionContent><sig:UBLDocumentSignatures><x/>"
    "</sig:UBLDocumentSignatures></ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>"
    "<cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.hr:cius-2025:1.0"
    "</cbc:CustomizationID><cbc:ProfileID>P1</cbc:ProfileID><cbc:ID>1-P1-1</cbc:ID>"
    "<cbc:IssueDate>2026-01-01+01:00</cbc:IssueDate><cbc:IssueTime>12:00:00</cbc:IssueTime>"
    "<cbc:DueDate>2026-02-01</cbc:DueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode><cbc:Note/>"
    "<cac:AccountingSupplierParty><cac:Party><cac:PostalAddress><cac:Country>"
    "<cbc:IdentificationCode>HR</cbc:IdentificationCode></cac:Country></cac:PostalAddress>"
    "<cac:PartyTaxScheme><cbc:CompanyID>HR12345678903</cbc:CompanyID></cac:PartyTaxScheme>"
    "</cac:Party><cac:SellerContact><cbc:ID>12345678903</cbc:ID></cac:SellerContact>"
    "</cac:AccountingSupplierParty><cac:AllowanceCharge><cbc:ChargeIndicator>true"
    "</cbc:ChargeIndicator><cac:TaxCategory><cbc:ID>E</cbc:ID><cbc:Percent>0</cbc:Percent>"
    "</cac:TaxCategory></cac:AllowanceCharge><cac:LegalMonetaryTotal><cbc:LineExtensionAmount>"
    "100</cbc:LineExtensionAmount><cbc:PayableAmount>125</cbc:PayableAmount>"
    "</cac:LegalMonetaryTotal><cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity "
    "unitCode='H87'>1.000</cbc:InvoicedQuantity><cac:Item><cbc:Name>P</cbc:Name>"
    "<cac:CommodityClassification><cbc:ItemClassificationCode listID='CG'>62.20.20"
    "</cbc:ItemClassificationCode></cac:CommodityClassification></cac:Item><cac:Price>"
    "<cbc:PriceAmount>100</cbc:PriceAmount><cbc:BaseQuantity unitCode='H87'>1"
    "</cbc:BaseQuantity></cac:Price></cac:InvoiceLine></Invoice>",
    "<a><b/></a>",
    # Documents that are no invoice, and envelopes whose own fields and second
    # invoice must not be read.
    f"<Order {UBL.replace('Invoice-2', 'Order-2')}><cbc:ID>N-1</cbc:ID><cac:OrderLine>"
    "<cac:LineItem><cbc:ID>1</cbc:ID></cac:LineItem></cac:OrderLine></Order>",
    "<rsm:CrossIndustryOrder "
    "xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryOrder:100'/>",
    f"<e:Envelope xmlns:e='urn:example:envelope' {UBL}><cbc:ID>E-1</cbc:ID>"
    "<Invoice><cbc:ID>A</cbc:ID><cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine></Invoice>"
    "<Invoice><cbc:ID>B</cbc:ID><cac:InvoiceLine><cbc:ID>2</cbc:ID></cac:InvoiceLine></Invoice>"
    "</e:Envelope>",
    f"<SelfBilledCreditNote {UBL.replace('Invoice-2', 'SelfBilledCreditNote-2')}>"
    "<cbc:ID>S-1</cbc:ID><cac:CreditNoteLine><cbc:ID>1</cbc:ID></cac:CreditNoteLine>"
    "</SelfBilledCreditNote>",
]


def write(target, seeds):
    folder = HERE / "corpus" / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for seed in dict.fromkeys(seeds):  # in order, without repeats
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


def main():
    texts = [text.encode("utf-8") for text in unit_test_json() + ANSWERS]
    write("json_to_csv", texts)
    write("json_to_xml", [bytes([k % 4]) + text for k, text in enumerate(texts)])
    by_method = [INBOX, OUTBOX, SENT, FISCALIZATION, "Not JSON at all\r\nline two", '{"Found": 1}']
    answers = [bytes([method, 0, 0]) + body.encode("utf-8")
               for method, body in enumerate(by_method)]
    answers += [bytes([method, 7, 0]) + ANSWERS[6].encode() for method in range(6)]
    answers += [bytes([1, 0, 0]) + b"[]", bytes([3, 0, 0]) + b'[{"messages": []}]',
                bytes([4, 0, 4]) + "Račun čćžšđ".encode("windows-1250"),
                bytes([0, 0, 0]) + INBOX.encode().replace(b'"Extra": null', b'"Extra": "\xff"')]
    write("eracun_answer", answers)
    write("arguments", [b"\0".join(arg.encode("utf-8") for arg in vector)
                        for vector in ARGUMENT_VECTORS])
    invoices = [(HERE.parent / "examples" / "racun-primjer.xml").read_bytes()]
    invoices += [text.encode("windows-1250" if "windows-1250" in text else "utf-8")
                 for text in INVOICES]
    invoices.append(INVOICES[0].encode("utf-16"))
    write("invoice", invoices)
    write("inflate", inflate_seeds(INBOX.encode()))
    write("base64", base64_seeds())


def inflate_seeds(content):
    """Compressed answers as sent (mode byte: bit 0 deflate, bit 2 clear) and
    contents to compress (bit 2 set, the low bits choosing the wrapping)."""
    raw = zlib.compressobj(6, zlib.DEFLATED, -15)
    bodies = [(0, gzip.compress(content, mtime=0)),
              (0, gzip.compress(content[:50], mtime=0) + gzip.compress(content[50:], mtime=0)),
              (1, zlib.compress(content)), (1, raw.compress(content) + raw.flush()),
              (0, gzip.compress(content, mtime=0)[:-3]), (1, zlib.compress(content) + b"x")]
    seeds = [bytes([mode | (k << 3), 0]) + body for k, (mode, body) in enumerate(bodies)]
    seeds += [bytes([4 | wrapping | (k << 3), 97 * k % 256]) + content[:200 * k]
              for k, wrapping in enumerate((0, 1, 2, 0, 1))]
    return seeds


def base64_seeds():
    """Embedded files: the limit byte (its high bit maps the body onto the
    characters of base64), the name budget byte and the position byte, then a
    body that is read both as base64 text and as a name hint, a declared type
    and a content separated by NUL bytes."""
    characters = string.ascii_uppercase + string.ascii_lowercase + string.digits + "+/= \r\n\t"
    content = bytes(range(256))
    text = base64.b64encode(content)
    lines = b"\r\n".join(text[k:k + 76] for k in range(0, len(text), 76)) + b"\r\n"
    texts = [(127, 239, 0, lines), (127, 0, 1, b" QQ= =\n"), (8, 0, 0, base64.b64encode(b"x" * 9)),
             (127, 0, 0, b"ab=c"), (127, 0, 0, b"QR=="), (127, 0, 0, b"QUI="), (127, 0, 0, b"\t\r\n")]
    mapped = [(128 | limit, units, position, bytes(characters.index(chr(c)) for c in body))
              for limit, units, position, body in texts]
    hostile = [b"invoice.pdf\0application/pdf\0%PDF-1.7\n",
               b"../../CON .pdf\0text/javascript\0alert(1)",
               b"C:\\x.pdf.exe\0APPLICATION/PDF; name=x\0MZ\x90\0",
               "COM¹.jpeg\0image/jpeg\0".encode() + b"\xff\xd8\xff\xe0",
               "račun ".encode() * 40 + b".\0text/csv; charset=utf-8\0a;b\r\n",
               "😀".encode() * 130 + b"\0\0\x89PNG\r\n\x1a\n",
               b"a\x01b\xff\xfe:c.\0application/vnd.oasis.opendocument.spreadsheet\0PK\x03\x04"]
    names = [(127, 16 * k, k, body) for k, body in enumerate(hostile)]
    return [bytes([limit, units, position]) + body
            for limit, units, position, body in texts + mapped + names]

if __name__ == "__main__":
    main()
