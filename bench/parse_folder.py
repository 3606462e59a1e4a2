#!/usr/bin/env python3
"""The reference for the parser benchmark: the same folder conversion as
ParseFolder (header.csv and body.csv per invoice, in a subfolder named after
the file, and inputFileList.txt), written with Python's ElementTree: UBL
invoices, credit and debit notes and cross-industry invoices, wrapped or not.
Its output is byte-identical for well-formed UTF-8 invoices, which
bench/run.py checks before timing and the parser's sample tests check on
published documents.

Usage: bench/parse_folder.py INPUT_FOLDER OUTPUT_FOLDER
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

UBL = "urn:oasis:names:specification:ubl:schema:xsd:"
UNECE = "urn:un:unece:uncefact:data:standard:"
PREFIXES = {"cac": UBL + "CommonAggregateComponents-2", "cbc": UBL + "CommonBasicComponents-2",
            "rsm": UNECE + "CrossIndustryInvoice:100",
            "ram": UNECE + "ReusableAggregateBusinessInformationEntity:100",
            "udt": UNECE + "UnqualifiedDataType:100"}
EXTENSIONS = "{" + UBL + "CommonExtensionComponents-2}UBLExtensions"

# What a field may carry besides its path and label:
#   "charges": (block, indicator path) - blocks whose indicator is true or 1
#              are passed over;
#   "oib": an EndpointID/URIID path taken, with schemeID 9934, when the cell
#          would be empty;
#   "else": a path taken when the field's element path finds no element;
#   "date": a format-102 date written as YYYY-MM-DD.
SUPPLIER = "cac:AccountingSupplierParty/cac:Party/"
CUSTOMER = "cac:AccountingCustomerParty/cac:Party/"
HEADER = [
    ("cbc:ID", "Broj računa"), ("cbc:IssueDate", "Datum računa"),
    ("cbc:TaxPointDate", "Datum porezni"), ("cbc:DueDate", "Datum plaćanja"),
    (SUPPLIER + "cac:PartyLegalEntity/cbc:CompanyID", "OIB dobavljača",
     {"oib": SUPPLIER + "cbc:EndpointID"}),
    (SUPPLIER + "cac:PostalAddress/cbc:StreetName", "Ulica"),
    (SUPPLIER + "cac:PostalAddress/cbc:PostalZone", "Pošta"),
    (SUPPLIER + "cac:PostalAddress/cbc:CityName", "Mjesto"),
    ("cac:PaymentMeans/cac:PayeeFinancialAccount/cbc:ID", "IBAN"),
    ("cac:PaymentMeans/cbc:PaymentID", "Poziv na broj"),
    (CUSTOMER + "cac:PartyLegalEntity/cbc:CompanyID", "OIB kupca",
     {"oib": CUSTOMER + "cbc:EndpointID"}),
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
UBL_CHARGES = {"charges": ("cac:AllowanceCharge", "cbc:ChargeIndicator")}


def ubl_body(quantity):
    return [
        ("cbc:ID", "Redni broj stavke"), (quantity, "Količina (broj stvari ili usluga)"),
        (quantity + "@unitCode", "Jedinica mjere u stavci količina"),
        ("cbc:LineExtensionAmount", "Ukupan iznos stavke računa uključujući popust, ali bez poreza"),
        ("cac:AllowanceCharge/cbc:Amount", "Iznos popusta", UBL_CHARGES),
        ("cac:AllowanceCharge/cbc:BaseAmount", "Osnovica za izračun", UBL_CHARGES),
        ("cac:AllowanceCharge/cbc:AllowanceChargeReason", "Razlog popusta", UBL_CHARGES),
        ("cac:AllowanceCharge/cbc:MultiplierFactorNumeric", "Postotak", UBL_CHARGES),
        ("cac:Item/cbc:Description", "Opis stavke"), ("cac:Item/cbc:Name", "Naziv"),
        ("cac:Item/cac:SellersItemIdentification/cbc:ID", "Šifra artikla (dobavljačeva)"),
        ("cac:Item/cac:ClassifiedTaxCategory/cbc:Percent", "Porezna stopa"),
        ("cac:Item/cac:ClassifiedTaxCategory/cac:TaxScheme/cbc:ID", "Porezna stavka"),
        ("cac:Price/cbc:PriceAmount", "Cijena"), ("cac:Price/cbc:BaseQuantity", "Osnovna količina"),
        ("cac:Price/cbc:BaseQuantity@unitCode", "Jedinica mjere u stavci osnovna količina"),
    ]


BODY = ubl_body("cbc:InvoicedQuantity")

HA = "ram:ApplicableHeaderTradeAgreement/"
HS = "ram:ApplicableHeaderTradeSettlement/"
MS = HS + "ram:SpecifiedTradeSettlementHeaderMonetarySummation/"
DATE = {"date": True}
CII_HEADER = [
    ("rsm:ExchangedDocument/ram:ID", "Broj računa"),
    ("rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString", "Datum računa", DATE),
    (HS + "ram:ApplicableTradeTax/ram:TaxPointDate/udt:DateString", "Datum porezni", DATE),
    (HS + "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime/udt:DateTimeString",
     "Datum plaćanja", DATE),
    (HA + "ram:SellerTradeParty/ram:SpecifiedLegalOrganization/ram:ID", "OIB dobavljača",
     {"oib": HA + "ram:SellerTradeParty/ram:URIUniversalCommunication/ram:URIID"}),
    (HA + "ram:SellerTradeParty/ram:PostalTradeAddress/ram:LineOne", "Ulica"),
    (HA + "ram:SellerTradeParty/ram:PostalTradeAddress/ram:PostcodeCode", "Pošta"),
    (HA + "ram:SellerTradeParty/ram:PostalTradeAddress/ram:CityName", "Mjesto"),
    (HS + "ram:SpecifiedTradeSettlementPaymentMeans/ram:PayeePartyCreditorFinancialAccount/"
     "ram:IBANID", "IBAN"),
    (HS + "ram:PaymentReference", "Poziv na broj"),
    (HA + "ram:BuyerTradeParty/ram:SpecifiedLegalOrganization/ram:ID", "OIB kupca",
     {"oib": HA + "ram:BuyerTradeParty/ram:URIUniversalCommunication/ram:URIID"}),
    (MS + "ram:TaxTotalAmount", "Ukupni iznos poreza"),
    (HS + "ram:ApplicableTradeTax/ram:BasisAmount", "Iznos bez poreza"),
    (HS + "ram:ApplicableTradeTax/ram:CalculatedAmount", "Iznos poreza"),
    (HS + "ram:ApplicableTradeTax/ram:RateApplicablePercent", "Stopa poreza"),
    (MS + "ram:LineTotalAmount", "Neto bez poreza i rabata"),
    (MS + "ram:TaxBasisTotalAmount", "Iznos bez poreza"),
    (MS + "ram:GrandTotalAmount", "Ukupan iznos s porezom"),
    (MS + "ram:AllowanceTotalAmount", "Iznos popusta"),
    (MS + "ram:TotalPrepaidAmount", "Iznos avansa"),
    (MS + "ram:DuePayableAmount", "Za platiti"),
]
LS = "ram:SpecifiedLineTradeSettlement/"
AC = LS + "ram:SpecifiedTradeAllowanceCharge/"
NP = "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/"
GP = "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/"
CII_CHARGES = {"charges": ("ram:SpecifiedTradeAllowanceCharge", "ram:ChargeIndicator/udt:Indicator")}
CII_BODY = [
    ("ram:AssociatedDocumentLineDocument/ram:LineID", "Redni broj stavke"),
    ("ram:SpecifiedLineTradeDelivery/ram:BilledQuantity", "Količina (broj stvari ili usluga)"),
    ("ram:SpecifiedLineTradeDelivery/ram:BilledQuantity@unitCode",
     "Jedinica mjere u stavci količina"),
    (LS + "ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount",
     "Ukupan iznos stavke računa uključujući popust, ali bez poreza"),
    (AC + "ram:ActualAmount", "Iznos popusta", CII_CHARGES),
    (AC + "ram:BasisAmount", "Osnovica za izračun", CII_CHARGES),
    (AC + "ram:Reason", "Razlog popusta", CII_CHARGES),
    (AC + "ram:CalculationPercent", "Postotak", CII_CHARGES),
    ("ram:SpecifiedTradeProduct/ram:Description", "Opis stavke"),
    ("ram:SpecifiedTradeProduct/ram:Name", "Naziv"),
    ("ram:SpecifiedTradeProduct/ram:SellerAssignedID", "Šifra artikla (dobavljačeva)"),
    (LS + "ram:ApplicableTradeTax/ram:RateApplicablePercent", "Porezna stopa"),
    (LS + "ram:ApplicableTradeTax/ram:TypeCode", "Porezna stavka"),
    (NP + "ram:ChargeAmount", "Cijena"),
    (NP + "ram:BasisQuantity", "Osnovna količina", {"else": GP + "ram:BasisQuantity"}),
    (NP + "ram:BasisQuantity@unitCode", "Jedinica mjere u stavci osnovna količina",
     {"else": GP + "ram:BasisQuantity@unitCode"}),
]

# Document element -> (header map, body map, line element)
KINDS = {
    "{" + UBL + "Invoice-2}Invoice": (HEADER, BODY, "cac:InvoiceLine"),
    "{" + UBL + "CreditNote-2}CreditNote": (HEADER, ubl_body("cbc:CreditedQuantity"),
                                            "cac:CreditNoteLine"),
    "{" + UBL + "DebitNote-2}DebitNote": (HEADER, ubl_body("cbc:DebitedQuantity"),
                                          "cac:DebitNoteLine"),
    "{" + PREFIXES["rsm"] + "}CrossIndustryInvoice": (CII_HEADER, CII_BODY,
                                                      "ram:IncludedSupplyChainTradeLineItem"),
}


def tag(step):
    prefix, local = step.split(":")
    return "{" + PREFIXES[prefix] + "}" + local


def split(path):
    element_path, _, attribute = path.partition("@")
    return [tag(s) for s in element_path.split("/")], attribute or None


def compile_map(fields):
    compiled = []
    for path, label, *options in fields:
        options = dict(options[0]) if options else {}
        if "charges" in options:
            block, indicator = options["charges"]
            options["charges"] = (tag(block), [tag(s) for s in indicator.split("/")])
        for key in ("oib", "else"):
            if key in options:
                options[key] = split(options[key])
        compiled.append((*split(path), label, options))
    return compiled


def descendants(element):
    """Every element below `element` in document order, extension blocks and
    what they hold left out."""
    for child in element:
        if child.tag == EXTENSIONS:
            continue
        yield child
        yield from descendants(child)


def kind_of(root):
    if root.tag in KINDS:
        return KINDS[root.tag]
    for element in descendants(root):
        if element.tag in KINDS:
            return KINDS[element.tag]
    return KINDS["{" + UBL + "Invoice-2}Invoice"]


def is_charge(element, charges):
    if not charges or element.tag != charges[0]:
        return False
    flag = follow(element, charges[1], None)
    return flag is not None and (flag.text or "").strip(" \t\r\n") in ("true", "1")


def first_match(candidates, steps, charges=None, accept=None):
    for candidate in candidates:
        if candidate.tag != steps[0] or is_charge(candidate, charges):
            continue
        found = follow(candidate, steps[1:], charges, accept)
        if found is not None:
            return found
    return None


def follow(element, steps, charges, accept=None):
    if not steps:
        return element if accept is None or accept(element) else None
    for child in element:
        if child.tag == steps[0] and not is_charge(child, charges):
            found = follow(child, steps[1:], charges, accept)
            if found is not None:
                return found
    return None


def value(element, attribute):
    if element is None:
        return ""
    if attribute:
        return element.get(attribute, "")
    return element.text  # None for no text: an empty cell either way


def cell(candidates_of, steps, attribute, options):
    found = first_match(candidates_of(), steps, options.get("charges"))
    text = value(found, attribute)
    if "oib" in options and not text:
        endpoint = first_match(candidates_of(), options["oib"][0],
                               accept=lambda e: e.get("schemeID") == "9934")
        if endpoint is not None:
            text = value(endpoint, None)
    if "else" in options and found is None:
        other_steps, other_attribute = options["else"]
        other = first_match(candidates_of(), other_steps)
        if other is not None:
            found, text = other, value(other, other_attribute)
    if (options.get("date") and found is not None and text and found.get("format") == "102"
            and len(text) == 8 and all(c in "0123456789" for c in text)):
        text = f"{text[:4]}-{text[4:6]}-{text[6:]}"
    return text


def row(compiled, candidates_of):
    cells = {}
    for steps, attribute, label, options in compiled:
        cells[label] = cell(candidates_of, steps, attribute, options)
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


def convert(path):
    """header.csv and body.csv of one document as (labels, rows) pairs; raises
    ValueError for a document of which nothing can be read."""
    root = ElementTree.parse(path).getroot()
    header_fields, body_fields, line = kind_of(root)
    header, body = compile_map(header_fields), compile_map(body_fields)
    header_rows = [row(header, lambda: descendants(root))]
    line = tag(line)
    body_rows = [row(body, lambda e=e: iter(e)) for e in descendants(root) if e.tag == line]
    if not body_rows and not any(header_rows[0].values()):
        raise ValueError(f"nothing read from {root.tag}")
    return ([f[1] for f in header_fields], header_rows), ([f[1] for f in body_fields], body_rows)


def main():
    input_folder, output_folder = sys.argv[1], sys.argv[2]
    os.makedirs(output_folder, exist_ok=True)
    converted = []
    for name in os.listdir(input_folder):
        path = os.path.join(input_folder, name)
        header, body = convert(path)
        folder = os.path.join(output_folder, os.path.splitext(name)[0])
        os.makedirs(folder, exist_ok=True)
        write_csv(os.path.join(folder, "header.csv"), *header)
        write_csv(os.path.join(folder, "body.csv"), *body)
        converted.append(os.path.abspath(path))
    with open(os.path.join(output_folder, "inputFileList.txt"), "w", encoding="utf-8",
              newline="") as f:
        f.write("".join(p + "\r\n" for p in converted))


if __name__ == "__main__":
    main()
