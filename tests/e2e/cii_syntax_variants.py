"""Cross-industry invoices that carry what the syntax rules look for, for the
comparison with the official artefacts: one shared sample with, at each of
the syntax pattern's contexts, every element and attribute its tests name put
in once and twice (so that "should not be there", "at most once", "exactly
once" and "not both" each fire or keep), and a few values changed at the
edges of the rules that compare values. The elements put in are read from
the artefact's own tests; which rules fire is the artefact's to say. Element
order is not what the schemas ask for; the rules do not look at it."""

import os
import re
import xml.etree.ElementTree as ET

from checks_reference import EN16931_DIR
from parser_support import CII_SAMPLES_DIR

CII_SAMPLE = "CII_example1.xml"
XSLT = os.path.join(EN16931_DIR, "cii", "xslt", "EN16931-CII-validation.xslt")

NAMESPACES = {
    "rsm": "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100",
    "ram": "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100",
    "udt": "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100",
    "qdt": "urn:un:unece:uncefact:data:standard:QualifiedDataType:100",
}

_TEMPLATE = re.compile(r'<xsl:template match="([^"]*)" mode="M11" priority="\d+">(.*?)'
                       r"</xsl:template>", re.S)
_TEST = re.compile(r'<xsl:when test="([^"]*)"')
# A path below the context in a test: not one after self::, ancestor:: or /.
_PATH = re.compile(r"(?<![/:\w@])((?:ram|udt):\w+(?:/(?:ram|udt):\w+)*(?:/@\w+)?|@\w+)")

# Values changed at the edges of the rules that compare values: (pattern,
# replacement), the first match only (every match for ALL_MATCHES).
CHANGES = {
    "date-year-digits": (r'(format="102">)\d{4}', "\\g<1>\u0662\u0660\u0661\u0665"),
    # Digits of a later Unicode than the artefacts' engine knows.
    "date-year-later-digits": (r'(format="102">)\d{4}', "\\g<1>\U00016a62\U00016a60\U00016a61\U00016a65"),
    "date-spaces": (r'(format="102">)(\d+)', "\\g<1> \\g<2>\n"),
    "date-month-13": (r'(format="102">)(\d{4})\d\d', r"\g<1>\g<2>13"),
    "date-day-00": (r'(format="102">)(\d{6})\d\d', r"\g<1>\g<2>00"),
    "date-dashes": (r'(format="102">)(\d{4})(\d\d)(\d\d)', r"\g<1>\g<2>-\g<3>-\g<4>"),
    "date-other-format": (r'format="102">(\d+)', r'format="203">\g<1>'),
    # No line's billed quantity has a unit, another quantity has one.
    "unit-without-billed-units": (r'<ram:BilledQuantity unitCode="[^"]*">([^<]*)</ram:BilledQuantity>',
                                  r'<ram:BilledQuantity>\g<1></ram:BilledQuantity>'
                                  r'<ram:ChargeFreeQuantity unitCode="C62">1</ram:ChargeFreeQuantity>'),
    "tax-type-spaced": (r"(<ram:ApplicableTradeTax>\s*<ram:CalculatedAmount[^<]*</ram:CalculatedAmount>"
                        r"\s*<ram:TypeCode>)VAT", r"\g<1> VAT"),
    "tax-type-other": (r"(<ram:ApplicableTradeTax>\s*<ram:TypeCode>)VAT", r"\g<1>GST"),
    "no-guideline": (r"<ram:GuidelineSpecifiedDocumentContextParameter>.*?"
                     r"</ram:GuidelineSpecifiedDocumentContextParameter>", ""),
    "note-contents": (r"(<ram:IncludedNote>\s*<ram:Content>)", r"\g<1>x</ram:Content><ram:Content>"),
    "net-price-without-amount": (r"(<ram:NetPriceProductTradePrice>)\s*<ram:ChargeAmount>[^<]*"
                                 r"</ram:ChargeAmount>", r"\g<1>"),
    "net-price-two-amounts": (r"(<ram:NetPriceProductTradePrice>\s*)(<ram:ChargeAmount>[^<]*"
                              r"</ram:ChargeAmount>)", r"\g<1>\g<2>\g<2>"),
    "line-two-taxes": (r"(<ram:SpecifiedLineTradeSettlement>\s*)(<ram:ApplicableTradeTax>.*?"
                       r"</ram:ApplicableTradeTax>)", r"\g<1>\g<2>\g<2>"),
    "line-no-tax": (r"(<ram:SpecifiedLineTradeSettlement>\s*)<ram:ApplicableTradeTax>.*?"
                    r"</ram:ApplicableTradeTax>", r"\g<1>"),
    "buyer-contacts": (r"(<ram:BuyerTradeParty>)", r"\g<1><ram:DefinedTradeContact/><ram:DefinedTradeContact/>"),
    "payment-terms": (r"(<ram:ApplicableHeaderTradeSettlement>)",
                      r"\g<1><ram:SpecifiedTradePaymentTerms><ram:Description>a</ram:Description>"
                      r"<ram:Description>b</ram:Description></ram:SpecifiedTradePaymentTerms>"
                      r"<ram:SpecifiedTradePaymentTerms/>"),
    "line-object-ids": (r"(<ram:SpecifiedLineTradeSettlement>)",
                        r"\g<1><ram:AdditionalReferencedDocument><ram:TypeCode>130</ram:TypeCode>"
                        r"</ram:AdditionalReferencedDocument><ram:AdditionalReferencedDocument><ram:TypeCode> 130"
                        r"</ram:TypeCode></ram:AdditionalReferencedDocument>"),
    "line-taxes-outside-header": (r"(<ram:SpecifiedLineTradeSettlement>\s*<ram:ApplicableTradeTax>)",
                                  r"\g<1><ram:BasisAmount>1</ram:BasisAmount><ram:TaxPointDate/>"
                                  r"<ram:ExemptionReason>x</ram:ExemptionReason>"),
    "line-allowance-tax": (r"(<ram:SpecifiedLineTradeSettlement>)",
                           r"\g<1><ram:SpecifiedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>false"
                           r"</udt:Indicator></ram:ChargeIndicator><ram:ActualAmount>0</ram:ActualAmount>"
                           r"<ram:CategoryTradeTax><ram:BasisAmount>1</ram:BasisAmount><ram:TaxPointDate/>"
                           r"<ram:DueDateTypeCode>5</ram:DueDateTypeCode><ram:ExemptionReason>x"
                           r"</ram:ExemptionReason></ram:CategoryTradeTax></ram:SpecifiedTradeAllowanceCharge>"),
    "context-parameter-elsewhere": (r"<rsm:ExchangedDocumentContext>",
                                    '<rsm:ExchangedDocumentContext><rsm:TestDocumentContextParameter>'
                                    '<ram:Value>1</ram:Value></rsm:TestDocumentContextParameter>'
                                    '<x:OtherDocumentContextParameter xmlns:x="urn:x"><ram:SpecifiedDocumentVersion/>'
                                    '</x:OtherDocumentContextParameter>'),
}

ALL_MATCHES = {"unit-without-billed-units"}

# Blocks put in as the header settlement's first children.
SETTLEMENT_BLOCKS = {
    "payment-means-alike": '<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode> 30 </ram:TypeCode>'
                           '<ram:Information>a  b</ram:Information><ram:PayeePartyCreditorFinancialAccount>'
                           '<ram:ProprietaryID>1</ram:ProprietaryID></ram:PayeePartyCreditorFinancialAccount>'
                           '</ram:SpecifiedTradeSettlementPaymentMeans>',
    "payment-means-differ": '<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode>'
                            '<ram:Information>c</ram:Information></ram:SpecifiedTradeSettlementPaymentMeans>'
                            '<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>30</ram:TypeCode>'
                            '<ram:Information>d</ram:Information><ram:PayeePartyCreditorFinancialAccount><ram:IBANID>X</ram:IBANID>'
                            '</ram:PayeePartyCreditorFinancialAccount></ram:SpecifiedTradeSettlementPaymentMeans>',
    "payment-references": "<ram:PaymentReference>1</ram:PaymentReference>"
                          "<ram:PaymentReference>2</ram:PaymentReference>",
    "due-date-codes": "<ram:ApplicableTradeTax><ram:DueDateTypeCode>5</ram:DueDateTypeCode>"
                      "<ram:DueDateTypeCode>29</ram:DueDateTypeCode><ram:TypeCode>VAT</ram:TypeCode>"
                      "<ram:BasisAmount>1</ram:BasisAmount></ram:ApplicableTradeTax>",
    "due-date-codes-alike": "<ram:ApplicableTradeTax><ram:DueDateTypeCode>5</ram:DueDateTypeCode>"
                            "<ram:DueDateTypeCode>5</ram:DueDateTypeCode></ram:ApplicableTradeTax>",
    "allowance-counts": "<ram:SpecifiedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>false"
                        "</udt:Indicator></ram:ChargeIndicator><ram:RateApplicablePercent>1"
                        "</ram:RateApplicablePercent><ram:RateApplicablePercent>2</ram:RateApplicablePercent>"
                        "<ram:ActualAmount>1</ram:ActualAmount><ram:ActualAmount>1</ram:ActualAmount>"
                        "<ram:CategoryTradeTax/><ram:CategoryTradeTax/></ram:SpecifiedTradeAllowanceCharge>",
    "allowance-tax": "<ram:SpecifiedTradeAllowanceCharge><ram:CategoryTradeTax><ram:TypeCode>VAT"
                     "</ram:TypeCode><ram:TaxPointDate/><ram:ExemptionReasonCode>x</ram:ExemptionReasonCode>"
                     "<ram:BasisAmount>1</ram:BasisAmount></ram:CategoryTradeTax>"
                     "</ram:SpecifiedTradeAllowanceCharge>",
    "referenced-documents": "".join(
        f"<ram:{name}><ram:TypeCode>{code}</ram:TypeCode><ram:URIID>u</ram:URIID><ram:Name>n</ram:Name>"
        f"<ram:AttachmentBinaryObject>QQ==</ram:AttachmentBinaryObject><ram:ReferenceTypeCode>AAA"
        f"</ram:ReferenceTypeCode><ram:FormattedIssueDateTime/></ram:{name}>"
        for name, code in [("AdditionalReferencedDocument", "916"), ("AdditionalReferencedDocument", "130"),
                           ("AdditionalReferencedDocument", "50"), ("AdditionalReferencedDocument", " 916"),
                           ("InvoiceReferencedDocument", "916"), ("ContractReferencedDocument", "130")]),
}

# Blocks put in as the header agreement's first children.
AGREEMENT_BLOCKS = {
    "additional-documents": "".join(
        f"<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>{n}</ram:IssuerAssignedID>"
        f"<ram:TypeCode>{code}</ram:TypeCode>{extra}</ram:AdditionalReferencedDocument>"
        for n, (code, extra) in enumerate([
            ("50", ""), ("50", ""), ("130", ""), ("130", ""), (" 130 ", ""), ("916", "<ram:Name>a</ram:Name>"),
            (" 916", "<ram:Name>b</ram:Name><ram:AttachmentBinaryObject>QQ==</ram:AttachmentBinaryObject>"),
            ("916", "<ram:AttachmentBinaryObject>QQ==</ram:AttachmentBinaryObject>")])),
    "one-of-each-document": "".join(
        f"<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>{n}</ram:IssuerAssignedID>"
        f"<ram:TypeCode>{code}</ram:TypeCode></ram:AdditionalReferencedDocument>"
        for n, code in enumerate(["50", "130", "916"])),
}

# Blocks put in as a line's product's first children.
PRODUCT_BLOCKS = {
    "global-ids": '<ram:GlobalID>1</ram:GlobalID><ram:GlobalID schemeID="0160">2</ram:GlobalID>',
    "global-id-unschemed": "<ram:GlobalID>1</ram:GlobalID>",
    "origin-without-id": "<ram:OriginTradeCountry/>",
    "origins": "<ram:OriginTradeCountry><ram:ID>DE</ram:ID></ram:OriginTradeCountry>"
               "<ram:OriginTradeCountry><ram:ID>FR</ram:ID></ram:OriginTradeCountry>",
}

# Gross price allowances of a line, as its agreement's first children.
PRICE_BLOCKS = {
    f"price-allowance-{n}": "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>1</ram:ChargeAmount>"
                            f"<ram:AppliedTradeAllowanceCharge>{block}</ram:AppliedTradeAllowanceCharge>"
                            "</ram:GrossPriceProductTradePrice>"
    for n, block in enumerate([
        "<ram:ChargeIndicator><udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>"
        "<ram:ActualAmount>1</ram:ActualAmount>",
        "<ram:ChargeIndicator><udt:Indicator> 0 </udt:Indicator></ram:ChargeIndicator>"
        "<ram:ActualAmount>1</ram:ActualAmount><ram:ActualAmount>2</ram:ActualAmount>",
        "<ram:ChargeIndicator><udt:Indicator>true</udt:Indicator></ram:ChargeIndicator>"
        "<ram:ActualAmount>1</ram:ActualAmount>",
        "<ram:ChargeIndicator><udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>",
        "<ram:ActualAmount>1</ram:ActualAmount>",
        "",
    ])
}

# Quantities with units, as a line delivery's first children.
DELIVERY_BLOCKS = {
    "quantities": '<ram:ChargeFreeQuantity unitCode="C62" unitCodeListID="x">1</ram:ChargeFreeQuantity>'
                  '<ram:PackageQuantity unitCodeListAgencyID="6" unitCodeListAgencyName="x">1'
                  '</ram:PackageQuantity>',
}


def _read(name):
    path = os.path.join(CII_SAMPLES_DIR, name)
    if not os.path.isfile(path):
        return None
    with open(path, "r", encoding="utf-8") as f:
        return f.read()


def _contexts():
    """[(context, [path])] of the syntax pattern, in its order."""
    with open(XSLT, "r", encoding="utf-8") as f:
        text = f.read()
    start = text.index("<!--PATTERN EN16931-CII-Syntax-->")
    pattern = text[start:text.index("<!--PATTERN", start + 1)]
    contexts = []
    for match in _TEMPLATE.finditer(pattern):
        paths = []
        for test in _TEST.findall(match.group(2)):
            for path in _PATH.findall(test.replace("&lt;", "<").replace("&apos;", "'")):
                if path not in paths:
                    paths.append(path)
        contexts.append((" ".join(match.group(1).split()), paths))
    return contexts


def _qualified(step):
    prefix, local = step.split(":")
    return f"{{{NAMESPACES[prefix]}}}{local}"


# Where to make an element for a context the sample has none of: the
# parent's absolute path and the element.
FALLBACKS = {
    "ReferencedDocument": ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
                           "ram:ApplicableHeaderTradeAgreement", "ram:ContractReferencedDocument"),
    "//ram:BillingSpecifiedPeriod": ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
                                     "ram:ApplicableHeaderTradeSettlement", "ram:BillingSpecifiedPeriod"),
}


def _local(element):
    return element.tag.rsplit("}", 1)[-1]


def _absolute(root, path):
    steps = path[1:].split("/")
    if _qualified(steps[0]) != root.tag:
        return None
    element = root
    for step in steps[1:]:
        element = element.find(_qualified(step))
        if element is None:
            return None
    return element


def _find(root, context):
    """An element of the sample the context matches (made when the sample
    has none and FALLBACKS says where), or None. For a context of names
    ending alike, the last one: the first ones are often an earlier
    context's."""
    context = context.split(" | ")[0]
    suffix = re.fullmatch(r"//(ram:)?\*\[ends-with\(name\(\), '(\w+)'\).*", context)
    if suffix:
        found = [element for element in root.iter()
                 if _local(element).endswith(suffix.group(2)) and _local(element) != "TaxTotalAmount"
                 and (not suffix.group(1) or element.tag.startswith(f"{{{NAMESPACES['ram']}}}"))]
        if found:
            return found[-1]
        fallback = FALLBACKS.get(suffix.group(2))
    else:
        context = re.sub(r"\[@format = '102'\]", "", context)
        if context.startswith("//"):
            steps = context[2:].split("/")
            for element in root.iter(_qualified(steps[-1])):
                return element
        else:
            return _absolute(root, context)
        fallback = FALLBACKS.get(context)
    if fallback is None:
        return None
    parent = _absolute(root, fallback[0])
    if parent is None:
        return None
    element = ET.Element(_qualified(fallback[1]))
    parent.insert(0, element)
    return element


# Elements the model rules read as one value: a second one stops the
# artefacts without a verdict, so they are put in once only. (What the
# sample has already is never put in again.)
ONCE = {"ram:GlobalID", "ram:ChargeTotalAmount", "ram:AllowanceTotalAmount", "ram:TotalPrepaidAmount",
        "ram:RoundingAmount"}


def _put(target, path, times):
    """Puts the path in below the target, through the elements of it the
    target has already: only what is missing is made, `times` times."""
    steps = path.split("/")
    attribute = steps.pop()[1:] if steps[-1].startswith("@") else None
    element = target
    while steps:
        existing = element.find(_qualified(steps[0]))
        if existing is None:
            break
        element = existing
        steps.pop(0)
    if not steps:
        if attribute and element.get(attribute) is None:
            element.set(attribute, "x")
        return
    for _ in range(1 if steps[0] in ONCE else times):
        parent = element
        for step in steps:
            child = ET.Element(_qualified(step))
            parent.insert(0, child)
            parent = child
        parent.text = "1"
        if attribute:
            parent.set(attribute, "x")


def _serialize(root):
    return b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="utf-8")


def _block_variants(text, anchor, blocks):
    documents = {}
    for name, block in blocks.items():
        changed, count = re.subn(anchor, lambda m: m.group(0) + block, text, count=1, flags=re.S)
        if count:
            documents[f"syntax-cii/{name}.xml"] = changed.encode("utf-8")
    return documents


def cii_syntax_variants():
    """{name: bytes}: the variants, when the sample and the artefact are there."""
    text = _read(CII_SAMPLE)
    if text is None or not os.path.isfile(XSLT):
        return {}
    for prefix, uri in NAMESPACES.items():
        ET.register_namespace(prefix, uri)
    documents = {}
    for n, (context, paths) in enumerate(_contexts()):
        for times in (1, 2):
            root = ET.fromstring(text.encode("utf-8"))
            target = _find(root, context)
            if target is None:
                continue
            for path in paths:
                _put(target, path, times)
            documents[f"syntax-cii/context-{n + 1:02d}-{times}.xml"] = _serialize(root)
    for name, (pattern, replacement) in CHANGES.items():
        changed, count = re.subn(pattern, replacement, text, count=0 if name in ALL_MATCHES else 1,
                                 flags=re.S)
        if count:
            documents[f"syntax-cii/{name}.xml"] = changed.encode("utf-8")
    documents.update(_block_variants(text, r"<ram:ApplicableHeaderTradeSettlement>", SETTLEMENT_BLOCKS))
    documents.update(_block_variants(text, r"<rsm:SupplyChainTradeTransaction>\s*"
                                     r"<ram:IncludedSupplyChainTradeLineItem>.*?<ram:SpecifiedTradeProduct>",
                                     PRODUCT_BLOCKS))
    documents.update(_block_variants(text, r"<ram:SpecifiedLineTradeAgreement>", PRICE_BLOCKS))
    documents.update(_block_variants(text, r"<ram:SpecifiedLineTradeDelivery>", DELIVERY_BLOCKS))
    documents.update(_block_variants(text, r"<ram:ApplicableHeaderTradeAgreement>", AGREEMENT_BLOCKS))
    return documents
