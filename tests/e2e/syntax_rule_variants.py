"""Invoices and credit notes that hold what the UBL syntax rules look for,
for the comparison with the official artefacts.

Every element path and attribute that the artefact's invoice-level rules
say a document should not include, or may include at most n times, is read
from the compiled rule file and put into a shared sample (an invoice and a
credit note): a dozen unrelated paths per document, the counted ones one
more time than allowed, at depth for the paths that count at any depth.
Beside them, blocks written here for the rules of the other contexts
(addresses, lines, payees, payment means, amounts, attachments, notes) and
for the whole-document rules, with the values at their edges: equal and
different payment references, scheme ids in other cases, a `name` attribute
where it may and may not stand, notes whose subject code is in the list, out
of it, or of another length. Element order is not what the schemas ask
for; the rules do not look at it."""

import html
import os
import re
import xml.etree.ElementTree as ET

from parser_support import SAMPLES_DIR

NAMESPACES = {
    "cac": "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2",
    "cbc": "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2",
    "ext": "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2",
}
BASES = (("Invoice", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2",
          "ubl-tc434-example1.xml", "InvoiceLine"),
         ("CreditNote", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2",
          "ubl-tc434-creditnote1.xml", "CreditNoteLine"))
PER_DOCUMENT = 12

# Counted paths whose one-too-many stops the artefact, because a model rule
# reads the element as a single value: no verdict to compare with.
STOPS_THE_ARTEFACT = {
    "cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName",
    "cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName",
}

_STEP = r"(?:cac|cbc|ext):\w+"
_PATH = re.compile(rf"(//)?(\(cac:InvoiceLine\|cac:CreditNoteLine\)/)?({_STEP}(?:/{_STEP})*)?"
                   r"/?(?:@(\w+))?")


def _invoice_tests(xslt):
    """(test, id) of the syntax rules at the invoice, as the artefact has them."""
    with open(xslt, encoding="utf-8") as f:
        text = f.read()
    start = text.rindex("<xsl:template match=", 0, text.index("UBL-CR-001"))
    body = text[start:text.index("</xsl:template>", start)]
    return [(html.unescape(test), rule) for test, rule in re.findall(
        r'<svrl:failed-assert test="([^"]*)">\s*<xsl:attribute name="id">([^<]*)<', body)]


def _plain_paths(xslt):
    """[(anywhere, line, steps, attribute, copies)] of every plain path: a
    path to leave out once, or a counted one to put in one time too many."""
    paths = []
    for test, _ in _invoice_tests(xslt):
        test = test.strip()
        match = re.fullmatch(r"\(?not\((.*)\)\)?(?: or \.\./cn:CreditNote)?", test)
        copies = 1
        if not match:
            match = re.fullmatch(r"\(?count\((.*)\) <= ?(\d+)\)?", test)
            if not match:
                continue
            copies = int(match.group(2)) + 1
        path = _PATH.fullmatch(match.group(1))
        if not path:
            continue
        anywhere, line, steps, attribute = path.groups()
        steps = [tuple(step.split(":")) for step in steps.split("/")] if steps else []
        paths.append((bool(anywhere), bool(line), steps, attribute, copies))
    return paths


def _qname(prefix, local):
    return f"{{{NAMESPACES[prefix]}}}{local}"


def _put(parent, steps, attribute, copies):
    """Follows the steps from `parent` through the first child of each name,
    making what is missing; the last step is made `copies` times over (or
    given the attribute)."""
    for i, (prefix, local) in enumerate(steps):
        last = i == len(steps) - 1
        found = parent.find(_qname(prefix, local))
        if last and copies > 1:
            for _ in range(copies - (0 if found is None else 1)):
                ET.SubElement(parent, _qname(prefix, local)).text = "1"
            return
        if found is None:
            found = ET.SubElement(parent, _qname(prefix, local))
            if last:
                found.text = "1"
        parent = found
    if attribute:
        parent.set(attribute, "1")


def _document(root):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n'
            + ET.tostring(root, encoding="unicode").encode("utf-8"))


def _path_variants(text, label, line_name, paths):
    """A dozen paths to leave out per document; each counted path in a
    document of its own (holding one too many of something a model rule
    reads stops the artefact, which leaves that document without a
    verdict)."""
    documents = {}
    absent = [path for path in paths if path[4] == 1]
    groups = [absent[first:first + PER_DOCUMENT] for first in range(0, len(absent), PER_DOCUMENT)]
    # A counted attribute is put in one too many times by a block below.
    groups += [[path] for path in paths if path[4] > 1 and not path[3]
               and "/".join(":".join(step) for step in path[2]) not in STOPS_THE_ARTEFACT]
    for number, group in enumerate(groups):
        root = ET.fromstring(text)
        line = root.find(_qname("cac", line_name))
        deep = line.find(_qname("cac", "Item")) if line is not None else root
        for anywhere, in_line, steps, attribute, copies in group:
            if in_line:
                if line is None:
                    continue
                _put(line, steps, attribute, copies)
            elif anywhere:
                _put(deep, steps, attribute, copies)
            else:
                _put(root, steps, attribute, copies)
        documents[f"{label}/paths-{number:03d}.xml"] = _document(root)
    return documents


# Put in after the document currency code: for the rules of the other
# contexts and the whole-document rules.
BLOCKS = {
    "addresses": '<cac:PayeeParty><cac:PostalAddress><cac:AddressLine><cbc:Line>a</cbc:Line>'
                 '</cac:AddressLine><cac:AddressLine><cbc:Line>b</cbc:Line></cac:AddressLine>'
                 '</cac:PostalAddress><cac:PartyName><cbc:Name>Payee</cbc:Name></cac:PartyName>'
                 '</cac:PayeeParty><cac:Delivery><cac:DeliveryLocation><cac:Address>'
                 '<cac:AddressLine><cbc:Line>c</cbc:Line></cac:AddressLine></cac:Address>'
                 '</cac:DeliveryLocation><cac:DeliveryParty><cac:PartyName><cbc:Name>D1</cbc:Name>'
                 '</cac:PartyName><cac:PartyName><cbc:Name>D2</cbc:Name></cac:PartyName>'
                 '</cac:DeliveryParty></cac:Delivery>',
    "documents": ''.join(
        f'<cac:AdditionalDocumentReference><cbc:ID{scheme}>A{n}</cbc:ID>{code}{extra}'
        '</cac:AdditionalDocumentReference>'
        for n, (scheme, code, extra) in enumerate([
            (' schemeID="AAA"', '<cbc:DocumentTypeCode>130</cbc:DocumentTypeCode>', ''),
            (' schemeID="AAA"', '<cbc:DocumentTypeCode>50</cbc:DocumentTypeCode>', ''),
            (' schemeID="AAA"', '', ''),
            ('', '<cbc:DocumentTypeCode>916</cbc:DocumentTypeCode>',
             '<cbc:DocumentDescription>x</cbc:DocumentDescription>'
             '<cbc:DocumentDescription>y</cbc:DocumentDescription>'),
            ('', '', ''),
            ('', '<cbc:DocumentTypeCode> 130</cbc:DocumentTypeCode>', ''),
        ])),
    "object-with-attachment": '<cac:AdditionalDocumentReference><cbc:ID>O1</cbc:ID>'
                              '<cbc:DocumentTypeCode>130</cbc:DocumentTypeCode>'
                              '<cbc:DocumentDescription>d</cbc:DocumentDescription><cac:Attachment>'
                              '<cbc:EmbeddedDocumentBinaryObject>QQ=='
                              '</cbc:EmbeddedDocumentBinaryObject>'
                              '</cac:Attachment></cac:AdditionalDocumentReference>',
    "two-objects": ''.join('<cac:AdditionalDocumentReference><cbc:ID>O{n}</cbc:ID>'
                           '<cbc:DocumentTypeCode>130</cbc:DocumentTypeCode>'
                           '</cac:AdditionalDocumentReference>'.format(n=n) for n in (1, 2)),
    "amounts": '<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>'
               '<cbc:Amount currencyID="EUR">1.234</cbc:Amount>'
               '<cbc:BaseAmount currencyID="EUR">10.1 </cbc:BaseAmount></cac:AllowanceCharge>'
               '<cac:AllowanceCharge><cbc:ChargeIndicator>1</cbc:ChargeIndicator>'
               '<cbc:Amount currencyID="EUR">1.23</cbc:Amount>'
               '<cbc:ExtraAmount>2.5.55</cbc:ExtraAmount></cac:AllowanceCharge>',
    "allowance-reasons": '<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>'
                         '<cbc:AllowanceChargeReason>a</cbc:AllowanceChargeReason>'
                         '<cbc:AllowanceChargeReason>b</cbc:AllowanceChargeReason>'
                         '</cac:AllowanceCharge>',
    "charge-reasons": '<cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator>'
                      '<cbc:AllowanceChargeReason>a</cbc:AllowanceChargeReason>'
                      '<cbc:AllowanceChargeReason>b</cbc:AllowanceChargeReason>'
                      '</cac:AllowanceCharge>',
    "representative-tax-ids": '<cac:TaxRepresentativeParty><cac:PartyName><cbc:Name>T1</cbc:Name>'
                              '</cac:PartyName><cac:PartyTaxScheme><cbc:CompanyID>1</cbc:CompanyID>'
                              '<cbc:CompanyID>2</cbc:CompanyID></cac:PartyTaxScheme>'
                              '<cac:PartyTaxScheme><cac:TaxScheme><cbc:ID>VAT</cbc:ID>'
                              '</cac:TaxScheme>'
                              '</cac:PartyTaxScheme></cac:TaxRepresentativeParty>',
    "payment-ids": '<cac:PaymentMeans><cbc:PaymentMeansCode>30</cbc:PaymentMeansCode>'
                   '<cbc:PaymentID>R1</cbc:PaymentID><cbc:PaymentID>R2</cbc:PaymentID>'
                   '</cac:PaymentMeans>',
    "payment-mandates": '<cac:PaymentMeans><cbc:PaymentMeansCode>59</cbc:PaymentMeansCode>'
                        '<cac:PaymentMandate><cbc:ID>M1</cbc:ID><cbc:ID>M2</cbc:ID>'
                        '</cac:PaymentMandate></cac:PaymentMeans>',
    "payment-names": ''.join('<cac:PaymentMeans><cbc:PaymentMeansCode name="n{n}">30'
                             '</cbc:PaymentMeansCode></cac:PaymentMeans>'.format(n=n)
                             for n in (1, 2)),
    "payment-same": '<cac:PaymentMeans><cbc:PaymentMeansCode name="x">30</cbc:PaymentMeansCode>'
                    '<cbc:PaymentID>R1</cbc:PaymentID></cac:PaymentMeans><cac:PaymentMeans>'
                    '<cbc:PaymentMeansCode>30</cbc:PaymentMeansCode><cbc:PaymentID>R1'
                    '</cbc:PaymentID></cac:PaymentMeans>',
    "name-attribute": '<cbc:Note name="n">text</cbc:Note>',
    "billing": '<cac:BillingReference><cac:InvoiceDocumentReference><cbc:IssueDate>2020-01-01'
               '</cbc:IssueDate></cac:InvoiceDocumentReference><cac:InvoiceDocumentReference>'
               '<cbc:ID>1</cbc:ID></cac:InvoiceDocumentReference></cac:BillingReference>'
               '<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>2</cbc:ID>'
               '</cac:InvoiceDocumentReference></cac:BillingReference>',
    "subtotal": '<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:TaxExemptionReason>a'
                '</cbc:TaxExemptionReason><cbc:TaxExemptionReason>b</cbc:TaxExemptionReason>'
                '</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>',
    "notes": ''.join(f'<cbc:Note>{note}</cbc:Note>' for note in [
        "#AAA#known", "#ZZZ#unknown", "#A A#across", "#AAAA#long", "#AA#short", "plain",
        "#ĐĐĐ#letters", "#AAI", "x#ZZZ#y", "#B A#x", "#GS7#", "##"]),
    "versions": '<cbc:UBLVersionID>2.0</cbc:UBLVersionID><cbc:UBLVersionID>2.1</cbc:UBLVersionID>',
    "version-other": '<cbc:UBLVersionID> 2.1</cbc:UBLVersionID>',
    "sepa": '<cac:PayeeParty><cac:PartyIdentification><cbc:ID schemeID="sepa">S1</cbc:ID>'
            '</cac:PartyIdentification><cac:PartyIdentification><cbc:ID schemeID="SEPA">S2'
            '</cbc:ID></cac:PartyIdentification><cac:PartyIdentification><cbc:ID schemeID="0088">'
            'G1</cbc:ID></cac:PartyIdentification><cac:PartyIdentification><cbc:ID>G2</cbc:ID>'
            '</cac:PartyIdentification><cac:PartyLegalEntity><cbc:CompanyID>1</cbc:CompanyID>'
            '<cbc:CompanyID>2</cbc:CompanyID></cac:PartyLegalEntity></cac:PayeeParty>',
    "payee-as-seller": '<cac:PayeeParty><cac:PartyName><cbc:Name>{seller}</cbc:Name>'
                       '</cac:PartyName></cac:PayeeParty>',
    "binary-objects": '<cac:AdditionalDocumentReference><cbc:ID>B1</cbc:ID><cac:Attachment>'
                      '<cbc:EmbeddedDocumentBinaryObject mimeCode="image/png">QQ=='
                      '</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>'
                      '</cac:AdditionalDocumentReference><cac:AdditionalDocumentReference>'
                      '<cbc:ID>B2</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject '
                      'filename="a.png">QQ==</cbc:EmbeddedDocumentBinaryObject>'
                      '<cbc:OtherBinaryObject '
                      'mimeCode="a" filename="b">QQ==</cbc:OtherBinaryObject></cac:Attachment>'
                      '</cac:AdditionalDocumentReference>',
}

# Put in as the first children of the seller's (S) or the buyer's (B) party.
PARTY_BLOCKS = {
    "tax-schemes-s": ("S", ''.join(
        f'<cac:PartyTaxScheme><cbc:CompanyID>{n}</cbc:CompanyID><cac:TaxScheme><cbc:ID>{scheme}'
        '</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>'
        for n, scheme in enumerate(["LOC", "tax", "FC"]))),
    "vat-ids-s": ("S", '<cac:PartyTaxScheme><cbc:CompanyID>HR1</cbc:CompanyID><cac:TaxScheme>'
                       '<cbc:ID>vat</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>'),
    "vat-ids-b": ("B", '<cac:PartyTaxScheme><cbc:CompanyID>HR1</cbc:CompanyID><cac:TaxScheme>'
                       '<cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>'),
    "incomplete-scheme-b": ("B", '<cac:PartyTaxScheme><cac:TaxScheme><cbc:ID>LOC</cbc:ID>'
                                 '</cac:TaxScheme></cac:PartyTaxScheme><cac:PartyTaxScheme>'
                                 '<cbc:CompanyID>X</cbc:CompanyID></cac:PartyTaxScheme>'),
    "names-b": ("B", '<cac:PartyName><cbc:Name>B2</cbc:Name></cac:PartyName>'),
}

# Put in as the first line's first children.
LINE_BLOCKS = {
    "line-counts": '<cbc:Note>a</cbc:Note><cbc:Note>b</cbc:Note><cac:OrderLineReference>'
                   '<cbc:LineID>1</cbc:LineID><cbc:LineID>2</cbc:LineID></cac:OrderLineReference>'
                   '<cac:InvoicePeriod/><cac:InvoicePeriod/><cac:DocumentReference><cbc:ID>1'
                   '</cbc:ID></cac:DocumentReference><cac:DocumentReference><cbc:ID>2</cbc:ID>'
                   '</cac:DocumentReference>',
    "line-item": '<cac:Item><cbc:Description>a</cbc:Description><cbc:Description>b'
                 '</cbc:Description><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID>'
                 '</cac:ClassifiedTaxCategory></cac:Item><cac:Price><cac:AllowanceCharge>'
                 '<cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:Amount>1.555</cbc:Amount>'
                 '<cbc:Amount>2</cbc:Amount><cbc:BaseAmount>3.333</cbc:BaseAmount>'
                 '</cac:AllowanceCharge><cbc:PriceAmount>1.2345</cbc:PriceAmount></cac:Price>',
}


def _read(name):
    path = os.path.join(SAMPLES_DIR, name)
    if not os.path.isfile(path):
        return None
    with open(path, "r", encoding="utf-8") as f:
        return f.read()


def syntax_rule_variants(xslt):
    """{name: bytes}: the variants of the samples that are there."""
    # The made-up documents write the invoice's own name with a prefix too.
    for prefix, uri in list(NAMESPACES.items()) + [("inv", BASES[0][1]), ("cn", BASES[1][1])]:
        ET.register_namespace(prefix, uri)
    paths = _plain_paths(xslt)
    documents = {}
    for root_name, uri, sample, line_name in BASES:
        text = _read(sample)
        if text is None:
            continue
        label = f"syntax-{root_name.lower()}"
        text = re.sub(r"<\?xml[^>]*\?>\s*", "", text)
        documents.update(_path_variants(text, label, line_name, paths))
        seller = re.search(r"<cbc:RegistrationName>([^<]*)<", text)
        for name, block in BLOCKS.items():
            block = block.replace("{seller}", seller.group(1) if seller else "")
            changed, count = re.subn(r"<cbc:DocumentCurrencyCode>[^<]*</cbc:DocumentCurrencyCode>",
                                     lambda m: m.group(0) + block, text, count=1)
            if count:
                documents[f"{label}/{name}.xml"] = changed.encode("utf-8")
        for name, (party, block) in PARTY_BLOCKS.items():
            anchor = "AccountingSupplierParty" if party == "S" else "AccountingCustomerParty"
            changed, count = re.subn(rf"<cac:{anchor}>\s*<cac:Party>", lambda m: m.group(0) + block,
                                     text, count=1)
            if count:
                documents[f"{label}/{name}.xml"] = changed.encode("utf-8")
        for name, block in LINE_BLOCKS.items():
            changed, count = re.subn(rf"<cac:{line_name}>", lambda m: m.group(0) + block, text,
                                     count=1)
            if count:
                documents[f"{label}/{name}.xml"] = changed.encode("utf-8")
    return documents
