#!/usr/bin/env python3
"""The reference for the parser benchmark: the same folder conversion as
ParseFolder (header.csv and body.csv per invoice, in a subfolder named after
the file, and inputFileList.txt), written with Python's ElementTree. Its
output is byte-identical for well-formed UTF-8 invoices, which bench/run.py
checks before timing.

Usage: bench/parse_folder.py INPUT_FOLDER OUTPUT_FOLDER
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

UBL = "urn:oasis:names:specification:ubl:schema:xsd:"
PREFIXES = {"cac": UBL + "CommonAggregateComponents-2", "cbc": UBL + "CommonBasicComponents-2"}
EXTENSIONS = "{" + UBL + "CommonExtensionComponents-2}UBLExtensions"

HEADER = [
    ("cbc:ID", "Broj računa"), ("cbc:IssueDate", "Datum računa"),
    ("cbc:TaxPointDate", "Datum porezni"), ("cbc:DueDate", "Datum plaćanja"),
    ("cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID", "OIB dobavljača"),
    ("cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:StreetName", "Ulica"),
    ("cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:PostalZone", "Pošta"),
    ("cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:CityName", "Mjesto"),
    ("cac:PaymentMeans/cac:PayeeFinancialAccount/cbc:ID", "IBAN"),
    ("cac:PaymentMeans/cbc:PaymentID", "Poziv na broj"),
    ("cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID", "OIB kupca"),
    ("cac:TaxTotal/cbc:TaxAmount", "Ukupni iznos poreza"),
    ("cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount", "Iznos bez poreza"),
    ("cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount", "Iznos poreza"),
    ("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent", "Stopa poreza"),
    ("cbc:LineExtensionAmount", "Neto bez poreza i rabata"),
    ("cbc:TaxExclusiveAmount", "Iznos bez poreza"),
    ("cbc:TaxInclusiveAmount", "Ukupan iznos s porezom"),
    ("cbc:AllowanceTotalAmount", "Iznos popusta"), ("cbc:PrepaidAmount", "Iznos avansa"),
    ("cbc:PayableAmount", "Za platiti"),
]
BODY = [
    ("cbc:ID", "Redni broj stavke"), ("cbc:InvoicedQuantity", "Količina (broj stvari ili usluga)"),
    ("cbc:InvoicedQuantity@unitCode", "Jedinica mjere u stavci količina"),
    ("cbc:LineExtensionAmount", "Ukupan iznos stavke računa uključujući popust, ali bez poreza"),
    ("cac:AllowanceCharge/cbc:Amount", "Iznos popusta"),
    ("cac:AllowanceCharge/cbc:BaseAmount", "Osnovica za izračun"),
    ("cac:AllowanceCharge/cbc:AllowanceChargeReason", "Razlog popusta"),
    ("cac:AllowanceCharge/cbc:MultiplierFactorNumeric", "Postotak"),
    ("cac:Item/cbc:Description", "Opis stavke"), ("cac:Item/cbc:Name", "Naziv"),
    ("cac:Item/cac:SellersItemIdentification/cbc:ID", "Šifra artikla (dobavljačeva)"),
    ("cac:Item/cac:ClassifiedTaxCategory/cbc:Percent", "Porezna stopa"),
    ("cac:Item/cac:ClassifiedTaxCategory/cac:TaxScheme/cbc:ID", "Porezna stavka"),
    ("cac:Price/cbc:PriceAmount", "Cijena"), ("cac:Price/cbc:BaseQuantity", "Osnovna količina"),
    ("cac:Price/cbc:BaseQuantity@unitCode", "Jedinica mjere u stavci osnovna količina"),
]


def tag(step):
    prefix, local = step.split(":")
    return "{" + PREFIXES[prefix] + "}" + local


def compile_map(fields):
    compiled = []
    for path, label in fields:
        element_path, _, attribute = path.partition("@")
        compiled.append(([tag(s) for s in element_path.split("/")], attribute or None, label))
    return compiled


def descendants(element):
    """Every element below `element` in document order, extension blocks and
    what they hold left out."""
    for child in element:
        if child.tag == EXTENSIONS:
            continue
        yield child
        yield from descendants(child)


def first_match(candidates, steps):
    for candidate in candidates:
        if candidate.tag != steps[0]:
            continue
        found = follow(candidate, steps[1:])
        if found is not None:
            return found
    return None


def follow(element, steps):
    if not steps:
        return element
    for child in element:
        if child.tag == steps[0]:
            found = follow(child, steps[1:])
            if found is not None:
                return found
    return None


def value(element, attribute):
    if element is None:
        return ""
    if attribute:
        return element.get(attribute, "")
    return element.text  # None for no text: an empty cell either way


def row(compiled, candidates_of):
    cells = {}
    for steps, attribute, label in compiled:
        cells[label] = value(first_match(candidates_of(), steps), attribute)
    return cells


def field(text):
    if text is None:
        return ""
    if any(c in text for c in ';"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def write_csv(path, labels, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(";".join(labels) + "\r\n")
        for cells in rows:
            f.write(";".join(field(cells[label]) for label in labels) + "\r\n")


def main():
    input_folder, output_folder = sys.argv[1], sys.argv[2]
    header, body = compile_map(HEADER), compile_map(BODY)
    header_labels, body_labels = [l for _, l in HEADER], [l for _, l in BODY]
    line = tag("cac:InvoiceLine")
    os.makedirs(output_folder, exist_ok=True)
    converted = []
    for name in os.listdir(input_folder):
        path = os.path.join(input_folder, name)
        root = ElementTree.parse(path).getroot()
        folder = os.path.join(output_folder, os.path.splitext(name)[0])
        os.makedirs(folder, exist_ok=True)
        write_csv(os.path.join(folder, "header.csv"), header_labels,
                  [row(header, lambda: descendants(root))])
        lines = [e for e in descendants(root) if e.tag == line]
        write_csv(os.path.join(folder, "body.csv"), body_labels,
                  [row(body, lambda e=e: iter(e)) for e in lines])
        converted.append(os.path.abspath(path))
    with open(os.path.join(output_folder, "inputFileList.txt"), "w", encoding="utf-8",
              newline="") as f:
        f.write("".join(p + "\r\n" for p in converted))


if __name__ == "__main__":
    main()
