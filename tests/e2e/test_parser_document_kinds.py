"""What the CSV files hold for the documents users receive besides plain
invoices: credit and debit notes, whose lines have names of their own, wrapped
in an envelope or not; cross-industry invoices, the second syntax, in the same
columns; documents with UBL extension blocks (national tax breakdowns,
signatures), which reuse the invoice's element names and must not be read;
Croatian documents whose OIB is only in the electronic address; lines whose
first allowance/charge block is a charge; and files that are no invoice at
all. Both methods give the same bytes."""

import os
import unittest

from parser_support import (BODY_RECORD, CAC, CBC, HEADER_RECORD, ParserTestCase,
                            result_error)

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


def header(number, tax_exclusive="", line_extension="", supplier_oib="", customer_oib=""):
    cells = [number] + [""] * 20
    cells[12] = cells[16] = tax_exclusive
    # A document without its own total takes the first line's amount: header
    # fields are searched at any depth.
    cells[15] = line_extension
    cells[4], cells[10] = supplier_oib, customer_oib
    return HEADER_RECORD + (";".join(cells) + "\r\n").encode("utf-8")


def party(role, content):
    return (f"<cac:Accounting{role}Party><cac:Party>{content}</cac:Party>"
            f"</cac:Accounting{role}Party>")


def allowance_charge(charge, amount, reason):
    return (f"<cac:AllowanceCharge><cbc:ChargeIndicator>{charge}</cbc:ChargeIndicator>"
            f"<cbc:AllowanceChargeReason>{reason}</cbc:AllowanceChargeReason>"
            f'<cbc:Amount currencyID="EUR">{amount}</cbc:Amount></cac:AllowanceCharge>')


RSM = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
RAM = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
UDT = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"

# A cross-industry invoice as German and French suppliers send them: the lines
# before the header's agreement and settlement, dates in format 102, a charge
# before the line's discount, one base quantity on the gross price only, the
# buyer's OIB in its electronic address.
CROSS_INDUSTRY_INVOICE = f"""<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="{RSM}" xmlns:ram="{RAM}" xmlns:udt="{UDT}">
 <rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>
  <ram:ID>urn:cen.eu:en16931:2017</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>
 </rsm:ExchangedDocumentContext>
 <rsm:ExchangedDocument><ram:ID>CII-7</ram:ID><ram:TypeCode>380</ram:TypeCode>
  <ram:IssueDateTime><udt:DateTimeString format="102">20240115</udt:DateTimeString></ram:IssueDateTime>
 </rsm:ExchangedDocument>
 <rsm:SupplyChainTradeTransaction>
  <ram:IncludedSupplyChainTradeLineItem>
   <ram:AssociatedDocumentLineDocument><ram:LineID>1</ram:LineID></ram:AssociatedDocumentLineDocument>
   <ram:SpecifiedTradeProduct><ram:SellerAssignedID>A-1</ram:SellerAssignedID>
    <ram:Name>Vijak</ram:Name><ram:Description>Vijak; 4 mm</ram:Description></ram:SpecifiedTradeProduct>
   <ram:SpecifiedLineTradeAgreement>
    <ram:GrossPriceProductTradePrice><ram:ChargeAmount>10.00</ram:ChargeAmount>
     <ram:BasisQuantity unitCode="H87">1</ram:BasisQuantity></ram:GrossPriceProductTradePrice>
    <ram:NetPriceProductTradePrice><ram:ChargeAmount>9.00</ram:ChargeAmount></ram:NetPriceProductTradePrice>
   </ram:SpecifiedLineTradeAgreement>
   <ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode="H87">2</ram:BilledQuantity>
   </ram:SpecifiedLineTradeDelivery>
   <ram:SpecifiedLineTradeSettlement>
    <ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode>
     <ram:RateApplicablePercent>25</ram:RateApplicablePercent></ram:ApplicableTradeTax>
    <ram:SpecifiedTradeAllowanceCharge>
     <ram:ChargeIndicator><udt:Indicator>true</udt:Indicator></ram:ChargeIndicator>
     <ram:ActualAmount>1.00</ram:ActualAmount><ram:Reason>Pakiranje</ram:Reason>
    </ram:SpecifiedTradeAllowanceCharge>
    <ram:SpecifiedTradeAllowanceCharge>
     <ram:ChargeIndicator><udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>
     <ram:CalculationPercent>10</ram:CalculationPercent><ram:BasisAmount>20.00</ram:BasisAmount>
     <ram:ActualAmount>2.00</ram:ActualAmount><ram:Reason>Rabat</ram:Reason>
    </ram:SpecifiedTradeAllowanceCharge>
    <ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>19.00</ram:LineTotalAmount>
    </ram:SpecifiedTradeSettlementLineMonetarySummation>
   </ram:SpecifiedLineTradeSettlement>
  </ram:IncludedSupplyChainTradeLineItem>
  <ram:IncludedSupplyChainTradeLineItem>
   <ram:AssociatedDocumentLineDocument><ram:LineID>2</ram:LineID></ram:AssociatedDocumentLineDocument>
   <ram:SpecifiedTradeProduct><ram:Name>Čavli</ram:Name></ram:SpecifiedTradeProduct>
   <ram:SpecifiedLineTradeAgreement>
    <ram:GrossPriceProductTradePrice><ram:ChargeAmount>20.00</ram:ChargeAmount>
     <ram:BasisQuantity unitCode="H87">1</ram:BasisQuantity></ram:GrossPriceProductTradePrice>
    <ram:NetPriceProductTradePrice><ram:ChargeAmount>20.00</ram:ChargeAmount>
     <ram:BasisQuantity unitCode="KGM">0.5</ram:BasisQuantity></ram:NetPriceProductTradePrice>
   </ram:SpecifiedLineTradeAgreement>
   <ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode="KGM">1.5</ram:BilledQuantity>
   </ram:SpecifiedLineTradeDelivery>
   <ram:SpecifiedLineTradeSettlement>
    <ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode>
     <ram:RateApplicablePercent>25</ram:RateApplicablePercent></ram:ApplicableTradeTax>
    <ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>60.00</ram:LineTotalAmount>
    </ram:SpecifiedTradeSettlementLineMonetarySummation>
   </ram:SpecifiedLineTradeSettlement>
  </ram:IncludedSupplyChainTradeLineItem>
  <ram:ApplicableHeaderTradeAgreement>
   <ram:SellerTradeParty><ram:Name>Dobavljač d.o.o.</ram:Name>
    <ram:SpecifiedLegalOrganization><ram:ID>12345678901</ram:ID></ram:SpecifiedLegalOrganization>
    <ram:PostalTradeAddress><ram:PostcodeCode>10000</ram:PostcodeCode><ram:LineOne>Ilica 1</ram:LineOne>
     <ram:CityName>Zagreb</ram:CityName></ram:PostalTradeAddress>
    <ram:URIUniversalCommunication><ram:URIID schemeID="9934">99999999999</ram:URIID>
    </ram:URIUniversalCommunication>
   </ram:SellerTradeParty>
   <ram:BuyerTradeParty><ram:Name>Kupac</ram:Name>
    <ram:URIUniversalCommunication><ram:URIID schemeID="EM">kupac@example.com</ram:URIID>
    </ram:URIUniversalCommunication>
    <ram:URIUniversalCommunication><ram:URIID schemeID="9934">11111111119</ram:URIID>
    </ram:URIUniversalCommunication>
   </ram:BuyerTradeParty>
  </ram:ApplicableHeaderTradeAgreement>
  <ram:ApplicableHeaderTradeSettlement>
   <ram:PaymentReference>HR00 7-1</ram:PaymentReference>
   <ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode>
    <ram:PayeePartyCreditorFinancialAccount><ram:IBANID>HR1210010051863000160</ram:IBANID>
    </ram:PayeePartyCreditorFinancialAccount></ram:SpecifiedTradeSettlementPaymentMeans>
   <ram:ApplicableTradeTax><ram:CalculatedAmount>19.75</ram:CalculatedAmount>
    <ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>79.00</ram:BasisAmount>
    <ram:TaxPointDate><udt:DateString format="102">20240110</udt:DateString></ram:TaxPointDate>
    <ram:RateApplicablePercent>25</ram:RateApplicablePercent></ram:ApplicableTradeTax>
   <ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime>
    <udt:DateTimeString format="610">202402</udt:DateTimeString></ram:DueDateDateTime>
   </ram:SpecifiedTradePaymentTerms>
   <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    <ram:LineTotalAmount>79.00</ram:LineTotalAmount><ram:TaxBasisTotalAmount>79.0</ram:TaxBasisTotalAmount>
    <ram:TaxTotalAmount currencyID="EUR">19.75</ram:TaxTotalAmount>
    <ram:GrandTotalAmount>98.75</ram:GrandTotalAmount><ram:TotalPrepaidAmount>0.00</ram:TotalPrepaidAmount>
    <ram:DuePayableAmount>98.75</ram:DuePayableAmount>
   </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
  </ram:ApplicableHeaderTradeSettlement>
 </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
"""
CROSS_INDUSTRY_HEADER = HEADER_RECORD + (
    "CII-7;2024-01-15;2024-01-10;202402;12345678901;Ilica 1;10000;Zagreb;HR1210010051863000160;"
    "HR00 7-1;11111111119;19.75;79.0;19.75;25;79.00;79.0;98.75;;0.00;98.75\r\n").encode("utf-8")
CROSS_INDUSTRY_BODY = BODY_RECORD + (
    '1;2;H87;19.00;2.00;20.00;Rabat;10;"Vijak; 4 mm";Vijak;A-1;25;VAT;9.00;1;H87\r\n'
    "2;1.5;KGM;60.00;;;;;;Čavli;;25;VAT;20.00;0.5;KGM\r\n").encode("utf-8")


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
    # A credit note in an envelope gives its lines as an unwrapped one does.
    "wrapped-credit-note.xml": (
        document("Envelope", "urn:example:envelope",
                 "<Header><cbc:Note>envelope</cbc:Note></Header>"
                 f'<CreditNote xmlns="{SCHEMA}CreditNote-2"><cbc:ID>CN-2</cbc:ID>'
                 + note_lines("CreditNote", "CreditedQuantity") + "</CreditNote>"),
        header("CN-2", line_extension="20.00"), NOTE_BODY),
    "cross-industry-invoice.xml": (
        CROSS_INDUSTRY_INVOICE, CROSS_INDUSTRY_HEADER, CROSS_INDUSTRY_BODY),
    # The Croatian rules carry the OIB in the electronic address; a company ID
    # where there is one is kept.
    "oib-in-endpoint.xml": (
        document("Invoice", SCHEMA + "Invoice-2",
                 "<cbc:ID>HR-1</cbc:ID>"
                 + party("Supplier", '<cbc:EndpointID schemeID="9934">12345678901</cbc:EndpointID>'
                         "<cac:PartyTaxScheme><cbc:CompanyID>HR12345678901</cbc:CompanyID>"
                         "</cac:PartyTaxScheme>")
                 + party("Customer", '<cbc:EndpointID schemeID="0088">5790000435975</cbc:EndpointID>'
                         '<cbc:EndpointID schemeID="9934">11111111119</cbc:EndpointID>')),
        header("HR-1", supplier_oib="12345678901", customer_oib="11111111119"), BODY_RECORD),
    "oib-in-company-id.xml": (
        document("Invoice", SCHEMA + "Invoice-2",
                 "<cbc:ID>HR-2</cbc:ID>"
                 + party("Supplier", '<cbc:EndpointID schemeID="9934">12345678901</cbc:EndpointID>'
                         "<cac:PartyLegalEntity><cbc:CompanyID>98765432109</cbc:CompanyID>"
                         "</cac:PartyLegalEntity>")),
        header("HR-2", supplier_oib="98765432109"), BODY_RECORD),
    # The first block is a charge: the discount columns take the allowance
    # after it, and a line with charges only leaves them empty.
    "charge-before-discount.xml": (
        document("Invoice", SCHEMA + "Invoice-2",
                 "<cbc:ID>C-1</cbc:ID><cac:InvoiceLine><cbc:ID>1</cbc:ID>"
                 + allowance_charge("true", "1.00", "Čišćenje")
                 + allowance_charge("false", "101.00", "Popust")
                 + "</cac:InvoiceLine><cac:InvoiceLine><cbc:ID>2</cbc:ID>"
                 + allowance_charge(" 1 ", "5.00", "Dostava")
                 + "</cac:InvoiceLine>"),
        header("C-1"),
        BODY_RECORD + "1;;;;101.00;;Popust;;;;;;;;;\r\n2;;;;;;;;;;;;;;;\r\n".encode("utf-8")),
    "with-extensions.xml": (
        document("Invoice", SCHEMA + "Invoice-2",
                 NATIONAL_BLOCK + "<cbc:ID>15-1-1</cbc:ID><cac:LegalMonetaryTotal>"
                 "<cbc:TaxExclusiveAmount>10000.00</cbc:TaxExclusiveAmount>"
                 "</cac:LegalMonetaryTotal><cac:InvoiceLine><cbc:ID>1</cbc:ID>"
                 "<cac:Item><cbc:Name>Najam</cbc:Name></cac:Item></cac:InvoiceLine>"),
        header("15-1-1", "10000.00"),
        BODY_RECORD + "1;;;;;;;;;Najam;;;;;;\r\n".encode("utf-8")),
    # Freight and self-billed invoices are invoices; a self-billed credit
    # note has a credit note's lines.
    "freight-invoice.xml": (
        document("FreightInvoice", SCHEMA + "FreightInvoice-2",
                 "<cbc:ID>FI-1</cbc:ID>" + note_lines("Invoice", "InvoicedQuantity")),
        header("FI-1", line_extension="20.00"), NOTE_BODY),
    "self-billed-invoice.xml": (
        document("SelfBilledInvoice", SCHEMA + "SelfBilledInvoice-2",
                 "<cbc:ID>SB-1</cbc:ID>" + note_lines("Invoice", "InvoicedQuantity")),
        header("SB-1", line_extension="20.00"), NOTE_BODY),
    "self-billed-credit-note.xml": (
        document("SelfBilledCreditNote", SCHEMA + "SelfBilledCreditNote-2",
                 "<cbc:ID>SBC-1</cbc:ID>" + note_lines("CreditNote", "CreditedQuantity")),
        header("SBC-1", line_extension="20.00"), NOTE_BODY),
    # The envelope's own number, date and OIB stand before the invoice and
    # name the same elements; none of them is the invoice's.
    "envelope-with-own-fields.xml": (
        document("Envelope", "urn:example:envelope",
                 "<cbc:ID>ENV-1</cbc:ID><cbc:IssueDate>2020-01-01</cbc:IssueDate>"
                 + party("Supplier", '<cbc:EndpointID schemeID="9934">99999999999</cbc:EndpointID>')
                 + f'<Invoice xmlns="{SCHEMA}Invoice-2"><cbc:ID>INV-1</cbc:ID>'
                 + note_lines("Invoice", "InvoicedQuantity") + "</Invoice>"),
        header("INV-1", line_extension="20.00"), NOTE_BODY),
    # Of two invoices in one envelope, the first is read, lines included.
    "envelope-with-two-invoices.xml": (
        document("Envelope", "urn:example:envelope",
                 f'<Invoice xmlns="{SCHEMA}Invoice-2"><cbc:ID>INV-A</cbc:ID>'
                 + note_lines("Invoice", "InvoicedQuantity") + "</Invoice>"
                 + f'<Invoice xmlns="{SCHEMA}Invoice-2"><cbc:ID>INV-B</cbc:ID>'
                 + "<cac:InvoiceLine><cbc:ID>3</cbc:ID></cac:InvoiceLine></Invoice>"),
        header("INV-A", line_extension="20.00"), NOTE_BODY),
}


def order_content(number):
    return (f"<cbc:ID>{number}</cbc:ID><cbc:IssueDate>2024-03-01</cbc:IssueDate>"
            "<cac:AnticipatedMonetaryTotal><cbc:PayableAmount currencyID=\"EUR\">1250.00"
            "</cbc:PayableAmount></cac:AnticipatedMonetaryTotal>"
            "<cac:OrderLine><cac:LineItem><cbc:ID>1</cbc:ID>"
            '<cbc:Quantity unitCode="H87">5</cbc:Quantity>'
            '<cbc:LineExtensionAmount currencyID="EUR">1250.00</cbc:LineExtensionAmount>'
            "</cac:LineItem></cac:OrderLine>")


CROSS_INDUSTRY_ORDER_NS = "urn:un:unece:uncefact:data:standard:CrossIndustryOrder:100"

# Documents of either syntax that are no invoice, although the invoice maps
# would read their number and amounts, and the element and namespace that
# the refusal names.
OTHER_DOCUMENTS = {
    "order.xml": (document("Order", SCHEMA + "Order-2", order_content("NARUDZBA-77")),
                  f"Order in {SCHEMA}Order-2"),
    "application-response.xml": (
        document("ApplicationResponse", SCHEMA + "ApplicationResponse-2",
                 "<cbc:ID>AR-1</cbc:ID><cbc:IssueDate>2024-03-02</cbc:IssueDate>"
                 "<cac:DocumentResponse><cac:Response><cbc:ResponseCode>AP</cbc:ResponseCode>"
                 "</cac:Response><cac:DocumentReference><cbc:ID>INV-1</cbc:ID>"
                 "</cac:DocumentReference></cac:DocumentResponse>"),
        f"ApplicationResponse in {SCHEMA}ApplicationResponse-2"),
    "ubl-catalogue.xml": (
        document("Catalogue", SCHEMA + "Catalogue-2",
                 "<cbc:ID>CAT-1</cbc:ID><cac:CatalogueLine><cbc:ID>1</cbc:ID>"
                 "<cac:Item><cbc:Name>Vijak</cbc:Name></cac:Item></cac:CatalogueLine>"),
        f"Catalogue in {SCHEMA}Catalogue-2"),
    "cross-industry-order.xml": (
        f'<rsm:CrossIndustryOrder xmlns:rsm="{CROSS_INDUSTRY_ORDER_NS}" xmlns:ram="{RAM}">'
        "<rsm:ExchangedDocument><ram:ID>NARUDZBA-78</ram:ID></rsm:ExchangedDocument>"
        "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeSettlement>"
        "<ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
        "<ram:GrandTotalAmount>1250.00</ram:GrandTotalAmount><ram:DuePayableAmount>1250.00"
        "</ram:DuePayableAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
        "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>"
        "</rsm:CrossIndustryOrder>",
        f"CrossIndustryOrder in {CROSS_INDUSTRY_ORDER_NS}"),
    # The first document in the envelope decides, though an invoice follows.
    "wrapped-order.xml": (
        document("Envelope", "urn:example:envelope",
                 "<cbc:ID>ENV-2</cbc:ID>"
                 + f'<Order xmlns="{SCHEMA}Order-2">' + order_content("NARUDZBA-79") + "</Order>"
                 + f'<Invoice xmlns="{SCHEMA}Invoice-2"><cbc:ID>INV-2</cbc:ID></Invoice>'),
        f"Order in {SCHEMA}Order-2"),
}
NOT_AN_INVOICE = "Error processing XML fields: the document {} is not an invoice"


# Files with nothing an invoice map reads, and the document element their
# description names.
NOT_INVOICES = {
    "stray.xml": ("<a/>", "a in no namespace"),
    "catalogue.xml": ('<Catalogue xmlns="urn:example:catalogue"><Item><ID>1</ID></Item>'
                      "</Catalogue>", "Catalogue in urn:example:catalogue"),
    "envelope.xml": (document("Envelope", "urn:example:envelope", "<Header/>"),
                     "Envelope in urn:example:envelope"),
}
NOTHING_READ = "Error processing XML fields: no invoice field and no line found; the document element is "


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

    def test_nothing_read_is_a_failure_and_writes_no_file(self):
        for name, (xml, element) in NOT_INVOICES.items():
            with self.subTest(name):
                self.write(os.path.join("in", name), xml)
                self.write(os.path.join(name + ".out", "header.csv"), "earlier header")
                result = self.run_parser("ParseEracun", "-i", os.path.join("in", name),
                                         "-dir", name + ".out", result=name + ".result")
                self.assertRan(result)
                self.assertResult(result_error(300, "Processing error - " + NOTHING_READ + element),
                                  name=name + ".result")
                self.assertEqual(sorted(self.listing(name + ".out")), ["header.csv"])
                self.assertEqual(self.read(name + ".out", "header.csv"), b"earlier header")

    def test_nothing_read_fails_a_folder_run(self):
        xml, element = NOT_INVOICES["catalogue.xml"]
        self.write(os.path.join("in", "catalogue.xml"), xml)
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResult(result_error(
            300, "Processing error - Error processing file catalogue.xml: " + NOTHING_READ + element))
        self.assertEqual(self.listing("out"), [])

    def test_a_document_that_is_no_invoice_is_refused_and_writes_no_file(self):
        for name, (xml, element) in OTHER_DOCUMENTS.items():
            with self.subTest(name):
                self.write(os.path.join("in", name), xml)
                self.write(os.path.join(name + ".out", "header.csv"), "earlier header")
                result = self.run_parser("ParseEracun", "-i", os.path.join("in", name),
                                         "-dir", name + ".out", result=name + ".result")
                self.assertRan(result)
                self.assertResult(
                    result_error(300, "Processing error - " + NOT_AN_INVOICE.format(element)),
                    name=name + ".result")
                self.assertEqual(sorted(self.listing(name + ".out")), ["header.csv"])
                self.assertEqual(self.read(name + ".out", "header.csv"), b"earlier header")

    def test_a_document_that_is_no_invoice_fails_a_folder_run(self):
        for name, (xml, element) in OTHER_DOCUMENTS.items():
            with self.subTest(name):
                folder = "in-" + os.path.splitext(name)[0]
                self.write(os.path.join(folder, name), xml)
                result = self.run_parser("ParseFolder", "-i", folder, "-dir", folder + ".out",
                                         result=name + ".result")
                self.assertRan(result)
                self.assertResult(result_error(
                    300, f"Processing error - Error processing file {name}: "
                    + NOT_AN_INVOICE.format(element)), name=name + ".result")
                self.assertEqual(self.listing(folder + ".out"), [])


if __name__ == "__main__":
    unittest.main()
