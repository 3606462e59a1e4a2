"""Croatian invoices that break the Croatian CIUS 2025 rules, for the
comparison with the official artefacts: the shared Croatian samples with a
block put in or one value changed, each aimed at a rule (often a few at
once), and a few at the edges of a rule's test (a date with a time zone, a
rule id the rule file gives two asserts, contexts that are never reached).
The official test sets hold no Croatian cases, so these are the Croatian
rules' table. Element order is not what the schemas ask for; the rules do
not look at it. (A date or a number that is none stops the artefacts
without a verdict: none here; tests/e2e/test_parser_checks.py has those.)"""

import os
import re

from parser_support import HR_SAMPLES_DIR

# An invoice with the Croatian extension's totals and a charge outside the
# VAT base, an invoice without them, and a credit note.
WITH_TOTALS = "eRacun-PDV-NEOP-PP-trosak.xml"
WITHOUT_TOTALS = "eRacun-PDV25-Obracun_PDV_po_naplati.xml"
CREDIT_NOTE = "Odobrenje.xml"

CURRENCY = r"<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"


def _charge(indicator, category, name="", reason=""):
    return (f"<cac:AllowanceCharge><cbc:ChargeIndicator>{indicator}</cbc:ChargeIndicator>"
            f'<cbc:Amount currencyID="EUR">0.00</cbc:Amount><cac:TaxCategory>'
            f"<cbc:ID>{category}</cbc:ID>{name}{reason}<cbc:Percent>0</cbc:Percent>"
            "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory>"
            "</cac:AllowanceCharge>")


def _line(number, category, extra="", item=""):
    return (f"<cac:InvoiceLine><cbc:ID>{number}</cbc:ID>"
            f'<cbc:InvoicedQuantity unitCode="H87">1</cbc:InvoicedQuantity>'
            f'<cbc:LineExtensionAmount currencyID="EUR">0.00</cbc:LineExtensionAmount>{extra}'
            f"<cac:Item><cbc:Name>N</cbc:Name>{item}<cac:CommodityClassification>"
            '<cbc:ItemClassificationCode listID="CG">62.20.20</cbc:ItemClassificationCode>'
            f"</cac:CommodityClassification><cac:ClassifiedTaxCategory><cbc:ID>{category}</cbc:ID>"
            "<cbc:Percent>0</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
            '</cac:ClassifiedTaxCategory></cac:Item><cac:Price><cbc:PriceAmount currencyID="EUR">'
            "0</cbc:PriceAmount></cac:Price></cac:InvoiceLine>")


# Put in after the document currency: (sample, block).
BLOCKS = {
    "dates-out-of-range": (WITH_TOTALS,
                           "<cbc:TaxPointDate>1899-12-31</cbc:TaxPointDate><cac:InvoicePeriod>"
                           "<cbc:StartDate>1900-01-01</cbc:StartDate><cbc:EndDate>2100-01-01"
                           "</cbc:EndDate></cac:InvoicePeriod>"),
    "contract-too-long": (WITH_TOTALS,
                          "<cac:ContractDocumentReference><cbc:ID>" + "č" * 1025
                          + "</cbc:ID></cac:ContractDocumentReference>"),
    "contract-in-characters": (WITH_TOTALS,
                               "<cac:ContractDocumentReference><cbc:ID>" + "č" * 1024
                               + "</cbc:ID></cac:ContractDocumentReference>"),
    "categories-without-buyer-vat": (
        WITHOUT_TOTALS,
        "".join(_charge(indicator, category) for indicator in ("false", "true")
                for category in ("S", "Z", "E", "AE"))
        + _charge(" true", "Z") + _charge("1", "AE")),
    "charges-exempt-without-name-or-reason": (
        WITHOUT_TOTALS,
        _charge("true", "E") + _charge("true", "O", "<cbc:Name>HR:O</cbc:Name>")
        + _charge("true", "O", "", "<cbc:TaxExemptionReasonCode>VATEX-EU-O"
                                   "</cbc:TaxExemptionReasonCode>")
        + _charge("false", "E") + _charge("0", "E")),
    "charge-outside-the-base": (WITHOUT_TOTALS,
                                _charge("true", "S", "<cbc:Name> HR:PP </cbc:Name>")),
    "tax-representative": (WITH_TOTALS,
                           "<cac:TaxRepresentativeParty><cac:PartyTaxScheme><cbc:CompanyID>"
                           "HR11111111118</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID>"
                           "</cac:TaxScheme></cac:PartyTaxScheme><cac:PostalAddress><cac:Country>"
                           "<cbc:IdentificationCode>HR</cbc:IdentificationCode></cac:Country>"
                           "</cac:PostalAddress></cac:TaxRepresentativeParty>"
                           "<cac:TaxRepresentativeParty><cac:PartyTaxScheme><cbc:CompanyID>1"
                           "</cbc:CompanyID></cac:PartyTaxScheme></cac:TaxRepresentativeParty>"),
    "billing-references": (WITH_TOTALS,
                           "<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>1"
                           "</cbc:ID></cac:InvoiceDocumentReference></cac:BillingReference>"
                           "<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>2"
                           "</cbc:ID><cbc:IssueDate>1899-12-31</cbc:IssueDate>"
                           "</cac:InvoiceDocumentReference></cac:BillingReference>"),
    "document-references": (WITH_TOTALS,
                            "<cac:OrderReference><cbc:ID>O1</cbc:ID></cac:OrderReference>"
                            "<cac:DespatchDocumentReference><cbc:ID>D1</cbc:ID>"
                            "</cac:DespatchDocumentReference><cac:ReceiptDocumentReference>"
                            "<cbc:ID>R1</cbc:ID></cac:ReceiptDocumentReference>"
                            + _line(2, "S", "<cac:OrderLineReference><cbc:LineID>1</cbc:LineID>"
                                    "<cac:OrderReference><cbc:ID>O1</cbc:ID></cac:OrderReference>"
                                    "</cac:OrderLineReference><cac:DespatchLineReference>"
                                    "<cbc:LineID>1</cbc:LineID><cac:DocumentReference><cbc:ID>D1"
                                    "</cbc:ID></cac:DocumentReference></cac:DespatchLineReference>"
                                    "<cac:ReceiptLineReference><cbc:LineID>1</cbc:LineID>"
                                    "<cac:DocumentReference><cbc:ID>R1</cbc:ID>"
                                    "</cac:DocumentReference></cac:ReceiptLineReference>")),
    "lines": (WITH_TOTALS,
              _line(3, "E", "<cac:InvoicePeriod><cbc:StartDate>1899-12-31</cbc:StartDate>"
                    "<cbc:EndDate>2100-01-01</cbc:EndDate></cac:InvoicePeriod>")
              + _line(4, "O", "", "<cbc:Description>" + "d" * 4097 + "</cbc:Description>")
              + _line(5, "Z", "", "<cbc:Description>" + "ž" * 4096 + "</cbc:Description>")
              + _line(6, "E", "", "")
              .replace("<cbc:ID>E</cbc:ID>", "<cbc:ID>E</cbc:ID><cbc:Name>HR:E</cbc:Name>"
                       "<cbc:TaxExemptionReason>R</cbc:TaxExemptionReason>")),
    "empty-elements": (WITH_TOTALS,
                       "<cbc:Note></cbc:Note><cbc:Note> \n\t</cbc:Note><cbc:Note><!-- x -->"
                       "</cbc:Note><cbc:Note>\u00a0</cbc:Note><cac:OrderReference>"
                       "<cbc:ID/></cac:OrderReference>"),
    "croatian-vat-subtotals": (WITH_TOTALS, ""),
}

# One value changed: (sample, pattern, replacement), the first match only.
CHANGES = {
    "number-with-space": (WITH_TOTALS, r"(<cbc:ID>)1-P1-1", r"\g<1>1-P1 1"),
    "issued-in-2026": (WITH_TOTALS, r"(<cbc:IssueDate>)[^<]*", r"\g<1>2026-01-01"),
    "issued-on-the-last-day": (WITH_TOTALS, r"(<cbc:IssueDate>)[^<]*", r"\g<1>2100-01-01"),
    "issued-after-the-last-day": (WITH_TOTALS, r"(<cbc:IssueDate>)[^<]*", r"\g<1>2100-01-02"),
    "issued-east-of-utc": (WITH_TOTALS, r"(<cbc:IssueDate>)[^<]*", r"\g<1>2026-01-01+01:00"),
    "issued-west-of-utc": (WITH_TOTALS, r"(<cbc:IssueDate>)[^<]*", r"\g<1> 2026-01-01-01:00 "),
    "delivered-east-of-utc": (WITH_TOTALS, r"(<cbc:ActualDeliveryDate>)[^<]*",
                              r"\g<1>1900-01-01+01:00"),
    "issue-time-short": (WITH_TOTALS, r"(<cbc:IssueTime>)[^<]*", r"\g<1>12:00"),
    "issue-time-newline": (WITH_TOTALS, r"(<cbc:IssueTime>)[^<]*", r"\g<1>12:00:00\n"),
    "issue-time-missing": (WITH_TOTALS, r"<cbc:IssueTime>[^<]*</cbc:IssueTime>", ""),
    "process-p13": (WITH_TOTALS, r"(<cbc:ProfileID>)[^<]*", r"\g<1>P13"),
    "process-p12-spaced": (WITH_TOTALS, r"(<cbc:ProfileID>)[^<]*", r"\g<1> P12 "),
    "process-p0": (WITH_TOTALS, r"(<cbc:ProfileID>)[^<]*", r"\g<1>P0"),
    "process-p99": (WITH_TOTALS, r"(<cbc:ProfileID>)[^<]*", r"\g<1>P99"),
    "process-buyer-own-too-long": (WITH_TOTALS, r"(<cbc:ProfileID>)[^<]*",
                                   r"\g<1>P99:" + "x" * 197),
    "process-missing": (WITH_TOTALS, r"<cbc:ProfileID>[^<]*</cbc:ProfileID>", ""),
    "customization-other": (WITH_TOTALS, r"(<cbc:CustomizationID>)[^<]*",
                            r"\g<1>urn:cen.eu:en16931:2017#compliant"
                            r"#urn:mfin.gov.hr:cius-2025:1.0"),
    # Neither the customization identifier nor the seller's country make it Croatian.
    "not-croatian": (WITH_TOTALS, r"(<cbc:CustomizationID>)[^<]*(.*?<cbc:IdentificationCode>)HR",
                     r"\g<1>urn:cen.eu:en16931:2017\g<2>DE"),
    "seller-abroad": (WITH_TOTALS, r"(<cac:AccountingSupplierParty>.*?<cbc:IdentificationCode>)HR",
                      r"\g<1>DE"),
    "seller-croatian-only": (WITH_TOTALS, r"(<cbc:CustomizationID>)[^<]*",
                             r"\g<1>urn:cen.eu:en16931:2017"),
    "croatian-tax-base-off": (WITH_TOTALS, r"(<hrextac:HRLegalMonetaryTotal>\s*"
                              r"<cbc:TaxExclusiveAmount[^>]*>)[^<]*", r"\g<1>99.99"),
    "out-of-scope-off": (WITH_TOTALS, r"(<hrextac:OutOfScopeOfVATAmount[^>]*>)[^<]*",
                         r"\g<1>4.00"),
    "out-of-scope-taxed": (WITH_TOTALS, r"(<cbc:TaxableAmount currencyID=\"EUR\">3.00"
                           r"</cbc:TaxableAmount>\s*<cbc:TaxAmount[^>]*>)[^<]*", r"\g<1>0.75"),
    "croatian-vat-off": (WITH_TOTALS, r"(<hrextac:HRTaxTotal>\s*<cbc:TaxAmount[^>]*>)[^<]*",
                         r"\g<1>26.00"),
    "vat-in-other-currency": (WITH_TOTALS, r"(<cac:TaxTotal>\s*<cbc:TaxAmount currencyID=\")EUR",
                              r"\g<1>USD"),
    "due-date-missing": (WITH_TOTALS, r"<cbc:DueDate>[^<]*</cbc:DueDate>", ""),
    "due-date-late": (WITH_TOTALS, r"(<cbc:DueDate>)[^<]*", r"\g<1>2100-01-01"),
    "nothing-to-pay": (WITH_TOTALS, r"<cbc:DueDate>[^<]*</cbc:DueDate>(.*?<cbc:PayableAmount"
                       r"[^>]*>)[^<]*", r"\g<1>0.00"),
    "rate-too-precise": (WITH_TOTALS, r"(<cac:TaxSubtotal>.*?<cbc:Percent>)25",
                         r"\g<1>25.00000000000"),
    "quantity-too-long": (WITH_TOTALS, r"(<cbc:InvoicedQuantity[^>]*>)[^<]*",
                          r"\g<1>1." + "0" * 28),
    "price-too-precise": (WITH_TOTALS, r"(<cbc:PriceAmount[^>]*>)[^<]*", r"\g<1>100.00000000000"),
    "item-rate-too-precise": (WITH_TOTALS, r"(<cac:ClassifiedTaxCategory>.*?<cbc:Percent>)25",
                              r"\g<1>25.12345678901"),
    "charge-rate-too-precise": (WITH_TOTALS, r"(<cac:AllowanceCharge>.*?<cbc:Percent>)0.00",
                                r"\g<1>0.00000000000"),
    "croatian-rate-too-precise": (WITH_TOTALS, r"(<hrextac:HRTaxCategory>.*?<cbc:Percent>)25",
                                  r"\g<1>25.00000000000"),
    "base-quantity-zero": (WITH_TOTALS, r"(<cbc:BaseQuantity[^>]*>)[^<]*", r"\g<1>0.000"),
    "base-quantity-unit": (WITH_TOTALS, r"(<cbc:BaseQuantity unitCode=\")H87", r"\g<1>C62"),
    "price-with-allowance": (WITH_TOTALS, r"(<cbc:PriceAmount[^>]*>[^<]*</cbc:PriceAmount>)",
                             r'\g<1><cac:AllowanceCharge><cbc:ChargeIndicator>false'
                             r'</cbc:ChargeIndicator><cbc:Amount currencyID="EUR">'
                             r'0.000000000001</cbc:Amount><cbc:BaseAmount currencyID="EUR">'
                             + "1" * 30 + r"</cbc:BaseAmount></cac:AllowanceCharge>"),
    "seller-endpoint-missing": (WITH_TOTALS, r"(<cac:AccountingSupplierParty>\s*<cac:Party>\s*)"
                                r"<cbc:EndpointID[^>]*>[^<]*</cbc:EndpointID>", r"\g<1>"),
    "buyer-endpoint-missing": (WITH_TOTALS, r"(<cac:AccountingCustomerParty>\s*<cac:Party>\s*)"
                               r"<cbc:EndpointID[^>]*>[^<]*</cbc:EndpointID>", r"\g<1>"),
    "operator-missing": (WITH_TOTALS, r"<cbc:Name>Operater1</cbc:Name>", ""),
    "operator-oib-prefixed": (WITH_TOTALS, r"(<cac:SellerContact>\s*<cbc:ID>)[^<]*",
                              r"\g<1>HR12345678903"),
    "operator-oib-valid": (WITH_TOTALS, r"(<cac:SellerContact>\s*<cbc:ID>)[^<]*",
                           r"\g<1>12345678903"),
    "operator-oib-missing": (WITH_TOTALS, r"(<cac:SellerContact>\s*)<cbc:ID>[^<]*</cbc:ID>",
                             r"\g<1>"),
    "seller-oib-valid": (WITH_TOTALS, r"<cbc:CompanyID>HR12345678901", "<cbc:CompanyID>"
                         "HR12345678903"),
    "buyer-oib-invalid": (WITH_TOTALS, r"<cbc:CompanyID>HR11111111119", "<cbc:CompanyID>"
                          "HR11111111118"),
    "buyer-abroad-oib-invalid": (WITH_TOTALS, r"(<cac:AccountingCustomerParty>.*?"
                                 r"<cbc:IdentificationCode>)HR(.*?<cbc:CompanyID>)HR11111111119",
                                 r"\g<1>SI\g<2>HR11111111118"),
    "item-classification-other-list": (WITH_TOTALS, r'listID="CG">62.20.20',
                                       'listID="XX">62.20.20'),
    "item-classification-unknown": (WITH_TOTALS, r'listID="CG">62.20.20', 'listID="CG">99.99.99'),
    "item-classification-without-list": (WITH_TOTALS, r'listID="CG">62.20.20', ">62.20.20"),
    "item-classification-missing": (WITH_TOTALS, r"<cac:CommodityClassification>.*?"
                                    r"</cac:CommodityClassification>", ""),
    "advance-invoice-unclassified": (WITH_TOTALS, r"(<cbc:InvoiceTypeCode>)380(.*?)"
                                     r"<cac:CommodityClassification>.*?"
                                     r"</cac:CommodityClassification>", r"\g<1>386\g<2>"),
    "advance-invoice-other-list": (WITH_TOTALS, r"(<cbc:InvoiceTypeCode>)380(.*?listID=\")CG",
                                   r"\g<1>386\g<2>XX"),
    "item-name-too-long": (WITH_TOTALS, r"<cbc:Name>Proizvod", "<cbc:Name>" + "n" * 1025),
    "category-name-unknown": (WITH_TOTALS, r"<cbc:Name>HR:PDV25", "<cbc:Name>HR:PDV26"),
    "category-name-spaced": (WITH_TOTALS, r"<cbc:Name>HR:PDV25", "<cbc:Name> HR:PDV25\n"),
    "credit-note-other-list": (CREDIT_NOTE, r"(<cbc:Name>Storno predujma</cbc:Name>)",
                               r'\g<1><cac:CommodityClassification><cbc:ItemClassificationCode '
                               r'listID="XX">1</cbc:ItemClassificationCode>'
                               r"</cac:CommodityClassification>"),
    "credit-note-typed-as-invoice": (CREDIT_NOTE, r"(<cbc:CreditNoteTypeCode>)381", r"\g<1>380"),
    "credit-note-refund": (CREDIT_NOTE, r"(<cbc:PayableAmount[^>]*>)[^<]*", r"\g<1>-10.00"),
    "credit-note-quantity": (CREDIT_NOTE, r"(<cbc:CreditedQuantity[^>]*>)[^<]*",
                             r"\g<1>1.00000000000"),
    "credit-note-billing-date-missing": (CREDIT_NOTE, r"(<cac:BillingReference>.*?)"
                                         r"<cbc:IssueDate>[^<]*</cbc:IssueDate>", r"\g<1>"),
}

# The Croatian VAT subtotals' second context in the rule file is never
# reached: a subtotal that would break its rules (an exempt category with
# VAT, a standard one at 0 %) breaks none of them.
_UNREACHED = ("<hrextac:HRTaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">1.00"
              "</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"EUR\">{amount}</cbc:TaxAmount>"
              "<hrextac:HRTaxCategory><cbc:ID>{category}</cbc:ID><cbc:Name>HR:E</cbc:Name>"
              "<cbc:Percent>{rate}</cbc:Percent></hrextac:HRTaxCategory></hrextac:HRTaxSubtotal>")
UNREACHED = "".join(_UNREACHED.format(amount=a, category=c, rate=r)
                    for a, c, r in (("5.00", "E", "5"), ("0.00", "S", "0"), ("1.00", "Z", "1"),
                                    ("1.00", "AE", "2"), ("1.00", "O", "0")))


def _read(name):
    path = os.path.join(HR_SAMPLES_DIR, name)
    if not os.path.isfile(path):
        return None
    with open(path, "r", encoding="utf-8") as f:
        return f.read()


def croatian_variants():
    """{name: bytes}: the variants of the samples that are there."""
    samples = {name: _read(name) for name in (WITH_TOTALS, WITHOUT_TOTALS, CREDIT_NOTE)}
    documents = {}
    for name, (sample, block) in BLOCKS.items():
        text = samples[sample]
        if text is None:
            continue
        if name == "croatian-vat-subtotals":
            changed, count = re.subn(r"</hrextac:HRTaxSubtotal>\s*</hrextac:HRTaxTotal>",
                                     lambda m: "</hrextac:HRTaxSubtotal>" + UNREACHED
                                     + "</hrextac:HRTaxTotal>", text, count=1)
        else:
            changed, count = re.subn(CURRENCY, lambda m: m.group(0) + block, text, count=1)
        if count:
            documents[f"hr-rules/{name}.xml"] = changed.encode("utf-8")
    for name, (sample, pattern, replacement) in CHANGES.items():
        text = samples[sample]
        if text is None:
            continue
        changed, count = re.subn(pattern, replacement, text, count=1, flags=re.S)
        if count:
            documents[f"hr-rules/{name}.xml"] = changed.encode("utf-8")
    return documents
