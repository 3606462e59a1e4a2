"""Invoices whose coded values sit at the edges of the code-list rules'
contexts and tests, for the comparison with the official artefacts: one
shared sample of each syntax with a block of coded elements put in (or one
value changed). Element order is not what the schemas ask for; the rules do
not look at it. (An indicator that is no boolean stops the artefacts without
a verdict: none here.)"""

import os
import re

from parser_support import CII_SAMPLES_DIR, SAMPLES_DIR

UBL_SAMPLE = "ubl-tc434-example1.xml"
CII_SAMPLE = "CII_example1.xml"

# Put in after the document currency (UBL) or as the header settlement's
# first children (CII).
UBL_BLOCKS = {
    "period-and-tax-currency": '<cbc:TaxCurrencyCode>EUX</cbc:TaxCurrencyCode>'
                               '<cac:InvoicePeriod><cbc:DescriptionCode>4</cbc:DescriptionCode>'
                               '<cbc:DescriptionCode> 35 </cbc:DescriptionCode></cac:InvoicePeriod>',
    "object-ids": ''.join(
        f'<cac:AdditionalDocumentReference><cbc:ID schemeID="{scheme}">A{n}</cbc:ID>'
        f'<cbc:DocumentTypeCode>{code}</cbc:DocumentTypeCode></cac:AdditionalDocumentReference>'
        for n, (scheme, code) in enumerate(
            [("XXX", "130"), ("AAA", "130"), ("XXX", " 130"), ("XXX", "50"), ("", "130")])),
    "attachments": ''.join(
        f'<cac:AdditionalDocumentReference><cbc:ID>B{n}</cbc:ID><cac:Attachment>'
        f'<cbc:EmbeddedDocumentBinaryObject mimeCode="{mime}" filename="b.pdf">QQ=='
        f'</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>'
        for n, mime in enumerate(["application/pdf ", "image/png", "IMAGE/PNG", "text/xml"])),
    "document-reference": '<cac:ContractDocumentReference><cbc:ID>C1</cbc:ID>'
                          '</cac:ContractDocumentReference><cac:OriginatorDocumentReference>'
                          '<cac:DocumentReference><cbc:ID schemeID="XXX">D1</cbc:ID>'
                          '<cbc:DocumentTypeCode>130</cbc:DocumentTypeCode></cac:DocumentReference>'
                          '</cac:OriginatorDocumentReference>',
    "allowances-and-charges": ''.join(
        f'<cac:AllowanceCharge><cbc:ChargeIndicator>{indicator}</cbc:ChargeIndicator>'
        f'<cbc:AllowanceChargeReasonCode>{code}</cbc:AllowanceChargeReasonCode>'
        f'<cbc:Amount currencyID="EUR">0</cbc:Amount></cac:AllowanceCharge>'
        for indicator, code in [("false", "ZZZ"), ("true", "41"), (" true ", "AAA"), ("0", "95"), ("1", "95")]),
    "payee-and-parties": '<cac:PayeeParty><cac:PartyIdentification><cbc:ID schemeID="SEPA">P1'
                         '</cbc:ID></cac:PartyIdentification><cac:PartyIdentification>'
                         '<cbc:ID schemeID="SEPA ">P2</cbc:ID></cac:PartyIdentification>'
                         '<cac:PartyLegalEntity><cbc:CompanyID schemeID="01">X</cbc:CompanyID>'
                         '</cac:PartyLegalEntity></cac:PayeeParty><cac:TaxRepresentativeParty>'
                         '<cac:PartyIdentification><cbc:ID schemeID="SEPA">P3</cbc:ID>'
                         '</cac:PartyIdentification></cac:TaxRepresentativeParty>',
    "delivery": '<cac:Delivery><cac:DeliveryLocation><cbc:ID schemeID="XX">L1</cbc:ID>'
                '<cac:Address><cac:Country><cbc:IdentificationCode>hr</cbc:IdentificationCode>'
                '</cac:Country></cac:Address></cac:DeliveryLocation></cac:Delivery>',
    "item-codes": '<cac:InvoiceLine><cbc:ID>9</cbc:ID><cbc:InvoicedQuantity unitCode="kgm">1'
                  '</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID="EUR">0'
                  '</cbc:LineExtensionAmount><cac:Item><cbc:Name>N</cbc:Name>'
                  '<cac:StandardItemIdentification><cbc:ID schemeID="9">S</cbc:ID>'
                  '</cac:StandardItemIdentification><cac:CommodityClassification>'
                  '<cbc:ItemClassificationCode listID="ZZ">1</cbc:ItemClassificationCode>'
                  '</cac:CommodityClassification><cac:OriginCountry><cbc:IdentificationCode>'
                  'XK</cbc:IdentificationCode></cac:OriginCountry><cac:ClassifiedTaxCategory>'
                  '<cbc:ID>s</cbc:ID><cbc:Percent>0</cbc:Percent><cbc:TaxExemptionReasonCode>'
                  'vatex-eu-o</cbc:TaxExemptionReasonCode><cbc:TaxExemptionReasonCode>'
                  'VATEX-EU-X</cbc:TaxExemptionReasonCode><cac:TaxScheme><cbc:ID>VAT</cbc:ID>'
                  '</cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item><cac:Price>'
                  '<cbc:PriceAmount>0</cbc:PriceAmount><cbc:BaseQuantity unitCode="C 62">1'
                  '</cbc:BaseQuantity></cac:Price></cac:InvoiceLine>',
}

# One value changed: (pattern, replacement), the first match only.
UBL_CHANGES = {
    "type-code": (r"(<cbc:InvoiceTypeCode>)[^<]*", r"\g<1>999"),
    "amount-currency": (r'currencyID="EUR"', 'currencyID="eur"'),
    "document-currency": (r"(<cbc:DocumentCurrencyCode>)[^<]*", r"\g<1>EUX"),
    "payment-means": (r"(<cbc:PaymentMeansCode>)[^<]*", r"\g<1>0"),
    "tax-category": (r"(<cac:TaxCategory>\s*<cbc:ID>)[^<]*", r"\g<1>Q"),
    "endpoint": (r"(<cac:AccountingSupplierParty>\s*<cac:Party>)",
                 r'\g<1><cbc:EndpointID schemeID="9999">E</cbc:EndpointID>'),
    "seller-sepa": (r"(<cac:AccountingSupplierParty>\s*<cac:Party>)",
                    r'\g<1><cac:PartyIdentification><cbc:ID schemeID="SEPA">S</cbc:ID>'
                    r"</cac:PartyIdentification>"),
    "buyer-sepa": (r"(<cac:AccountingCustomerParty>\s*<cac:Party>)",
                   r'\g<1><cac:PartyIdentification><cbc:ID schemeID="SEPA">S</cbc:ID>'
                   r"</cac:PartyIdentification>"),
}

CII_BLOCKS = {
    "settlement-codes": '<ram:TaxCurrencyCode>EUX</ram:TaxCurrencyCode>'
                        '<ram:ApplicableTradeTax><ram:DueDateTypeCode>4</ram:DueDateTypeCode>'
                        '<ram:CategoryCode>q</ram:CategoryCode><ram:ExemptionReasonCode>'
                        'vatex-eu-o</ram:ExemptionReasonCode></ram:ApplicableTradeTax>'
                        '<ram:ApplicableTradeTax><ram:ExemptionReasonCode>VATEX EU'
                        '</ram:ExemptionReasonCode></ram:ApplicableTradeTax>',
    "allowances-and-charges": ''.join(
        f'<ram:SpecifiedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>{indicator}'
        f'</udt:Indicator></ram:ChargeIndicator><ram:ReasonCode>{code}</ram:ReasonCode>'
        f'<ram:CategoryTradeTax><ram:CategoryCode>X</ram:CategoryCode></ram:CategoryTradeTax>'
        f'</ram:SpecifiedTradeAllowanceCharge>'
        for indicator, code in [("false", "ZZZ"), ("true", "41")]),
    "ids": '<ram:PayeeTradeParty><ram:ID schemeID="XX">1</ram:ID><ram:GlobalID schemeID="9">2'
           '</ram:GlobalID><ram:SpecifiedTaxRegistration><ram:ID schemeID="XX">3</ram:ID>'
           '</ram:SpecifiedTaxRegistration><ram:URIUniversalCommunication><ram:URIID '
           'schemeID="XX">a@b</ram:URIID></ram:URIUniversalCommunication>'
           '<ram:PostalTradeAddress><ram:CountryID>hr</ram:CountryID></ram:PostalTradeAddress>'
           '</ram:PayeeTradeParty><ram:ShipToTradeParty><ram:GlobalID schemeID="9">4'
           '</ram:GlobalID></ram:ShipToTradeParty>'
           '<ram:InvoiceReferencedDocument><ram:ReferenceTypeCode>XXX</ram:ReferenceTypeCode>'
           '<ram:AttachmentBinaryObject mimeCode="text/xml">QQ==</ram:AttachmentBinaryObject>'
           '<ram:AttachmentBinaryObject mimeCode="image/png">QQ==</ram:AttachmentBinaryObject>'
           '</ram:InvoiceReferencedDocument>',
    "product": '<ram:SpecifiedTradeProduct><ram:GlobalID schemeID="9">5</ram:GlobalID>'
               '<ram:DesignatedProductClassification><ram:ClassCode listID="ZZ">1</ram:ClassCode>'
               '</ram:DesignatedProductClassification><ram:OriginTradeCountry><ram:ID>XK</ram:ID>'
               '</ram:OriginTradeCountry><ram:OriginTradeCountry><ram:ID schemeID="x">DE</ram:ID>'
               '</ram:OriginTradeCountry></ram:SpecifiedTradeProduct>',
}

CII_CHANGES = {
    "type-code": (r"(<rsm:ExchangedDocument>.*?<ram:TypeCode>)[^<]*", r"\g<1>999"),
    "tax-total-currency": (r'(<ram:TaxTotalAmount currencyID=")[^"]*', r"\g<1>EUX"),
    "subject-code": (r"(<ram:SubjectCode>)[^<]*", r"\g<1>ZZZZ"),
    "ship-to": (r"<ram:ApplicableHeaderTradeDelivery/>",
                '<ram:ApplicableHeaderTradeDelivery><ram:ShipToTradeParty><ram:GlobalID '
                'schemeID="9">4</ram:GlobalID></ram:ShipToTradeParty>'
                "</ram:ApplicableHeaderTradeDelivery>"),
    "invoice-currency": (r"(<ram:InvoiceCurrencyCode>)[^<]*", r"\g<1>eur"),
    "payment-means": (r"(<ram:SpecifiedTradeSettlementPaymentMeans>\s*<ram:TypeCode>)[^<]*",
                      r"\g<1>0"),
    "billed-unit": (r'(<ram:BilledQuantity unitCode=")[^"]*', r"\g<1>kgm"),
}


def _read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        return None
    with open(path, "r", encoding="utf-8") as f:
        return f.read()


def _variants(text, label, anchor, blocks, changes):
    documents = {}
    for name, block in blocks.items():
        changed, count = re.subn(anchor, lambda m: m.group(0) + block, text, count=1)
        if count:
            documents[f"{label}/{name}.xml"] = changed.encode("utf-8")
    for name, (pattern, replacement) in changes.items():
        changed, count = re.subn(pattern, replacement, text, count=1, flags=re.S)
        if count:
            documents[f"{label}/{name}.xml"] = changed.encode("utf-8")
    return documents


def code_list_variants():
    """{name: bytes}: the variants of the samples that are there."""
    documents = {}
    ubl = _read(SAMPLES_DIR, UBL_SAMPLE)
    if ubl is not None:
        documents.update(_variants(ubl, "codes-ubl", r"<cbc:DocumentCurrencyCode>[^<]*"
                                   r"</cbc:DocumentCurrencyCode>", UBL_BLOCKS, UBL_CHANGES))
    cii = _read(CII_SAMPLES_DIR, CII_SAMPLE)
    if cii is not None:
        documents.update(_variants(cii, "codes-cii", r"<ram:ApplicableHeaderTradeSettlement>",
                                   CII_BLOCKS, CII_CHANGES))
    return documents
