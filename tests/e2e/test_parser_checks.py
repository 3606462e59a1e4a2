"""checks.csv, asked for with -extra checks: the rules an invoice breaks, one
record per rule at each place it breaks, in the same run and from the same
reading as the other tables. Which rules fire on which document is the
business of the official test sets' tables; this suite holds what they do
not: the flag among the others, the file's exact bytes, an invoice of which
nothing could be read, and documents that get no checks at all."""

import os

from parser_support import CAC, CBC, ParserTestCase, invoice, result_error

CHECKS_RECORD = "Oznaka pravila;Razina;Skup pravila;Mjesto;Opis\r\n".encode("utf-8")


def ubl_invoice(content):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" '
            f'xmlns:cac="{CAC}" xmlns:cbc="{CBC}">{content}</Invoice>')


def party(role, name):
    return (f"<cac:{role}><cac:Party><cac:PostalAddress><cac:Country>"
            f"<cbc:IdentificationCode>DE</cbc:IdentificationCode></cac:Country>"
            f"</cac:PostalAddress><cac:PartyTaxScheme><cbc:CompanyID>DE123456789</cbc:CompanyID>"
            f"<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>"
            f"<cac:PartyLegalEntity><cbc:RegistrationName>{name}</cbc:RegistrationName>"
            f"</cac:PartyLegalEntity></cac:Party></cac:{role}>")


def line(number, amount, name):
    return (f'<cac:InvoiceLine><cbc:ID>{number}</cbc:ID>'
            f'<cbc:InvoicedQuantity unitCode="C62">1</cbc:InvoicedQuantity>'
            f'<cbc:LineExtensionAmount currencyID="EUR">{amount}</cbc:LineExtensionAmount>'
            f'<cac:Item><cbc:Name>{name}</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID>'
            f'<cbc:Percent>25</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>'
            f'</cac:ClassifiedTaxCategory></cac:Item><cac:Price>'
            f'<cbc:PriceAmount currencyID="EUR">{amount}</cbc:PriceAmount></cac:Price>'
            f'</cac:InvoiceLine>')


# Sound but for its totals: the lines add up to 100.10, not 100.00, and the
# amount due is a cent above the total with VAT.
BROKEN_TOTALS = ubl_invoice(
    "<cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID><cbc:ID>R-7</cbc:ID>"
    "<cbc:IssueDate>2026-01-15</cbc:IssueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>"
    "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
    + party("AccountingSupplierParty", "Prodavatelj GmbH")
    + party("AccountingCustomerParty", "Kupac AG")
    + '<cac:TaxTotal><cbc:TaxAmount currencyID="EUR">25.00</cbc:TaxAmount><cac:TaxSubtotal>'
    '<cbc:TaxableAmount currencyID="EUR">100.00</cbc:TaxableAmount>'
    '<cbc:TaxAmount currencyID="EUR">25.00</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID>'
    "<cbc:Percent>25</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
    "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal><cac:LegalMonetaryTotal>"
    '<cbc:LineExtensionAmount currencyID="EUR">100.00</cbc:LineExtensionAmount>'
    '<cbc:TaxExclusiveAmount currencyID="EUR">100.00</cbc:TaxExclusiveAmount>'
    '<cbc:TaxInclusiveAmount currencyID="EUR">125.00</cbc:TaxInclusiveAmount>'
    '<cbc:PayableAmount currencyID="EUR">125.01</cbc:PayableAmount></cac:LegalMonetaryTotal>'
    + line(1, "60.00", "Vijak") + line(2, "40.10", "Matica"))

BROKEN_TOTALS_CHECKS = CHECKS_RECORD + (
    "BR-CO-10;greška;EN 16931;/Invoice/cac:LegalMonetaryTotal;Zbroj neto iznosa stavaka "
    "(BT-106) nije jednak zbroju neto iznosa svih stavaka (BT-131). BT-106 je 100, a treba "
    "biti 100.1.\r\n"
    "BR-CO-16;greška;EN 16931;/Invoice/cac:LegalMonetaryTotal;Iznos za plaćanje (BT-115) nije "
    "ukupni iznos s PDV-om (BT-112) umanjen za plaćeni iznos (BT-113) i uvećan za zaokruženje "
    "(BT-114). BT-115 je 125.01, a treba biti 125.\r\n").encode("utf-8")

# Sound but for three codes: the buyer's identifier in the SEPA creditor
# scheme (allowed for the seller only), a price without its currency and a
# unit in lower case. Where the code is an attribute, the place is its
# element.
SOUND = BROKEN_TOTALS.replace(">40.10<", ">40.00<").replace(">125.01<", ">125.00<")
PARTY_ID = "<cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"SEPA\">{}</cbc:ID>" \
           "</cac:PartyIdentification><cac:PostalAddress>"
BROKEN_CODES = (SOUND.replace("<cac:Party><cac:PostalAddress>", PARTY_ID.format("DE98ZZZ1"), 1)
                .replace("<cac:Party><cac:PostalAddress>", PARTY_ID.format("DE98ZZZ2"), 1)
                .replace('<cbc:PriceAmount currencyID="EUR">60.00',
                         "<cbc:PriceAmount>60.00", 1)
                .replace('unitCode="C62">1</cbc:InvoicedQuantity><cbc:LineExtensionAmount '
                         'currencyID="EUR">40.00',
                         'unitCode="kgm">1</cbc:InvoicedQuantity><cbc:LineExtensionAmount '
                         'currencyID="EUR">40.00', 1))
BROKEN_CODES_CHECKS = CHECKS_RECORD + (
    # Two SEPA creditor ids: one too many for the whole invoice.
    "UBL-SR-29;greška;EN 16931;/Invoice;Identifikator vjerovnika (shema SEPA) smije se navesti "
    "najviše jednom, a navedeno je 2 puta.\r\n"
    "BR-CL-10;greška;EN 16931;/Invoice/cac:AccountingCustomerParty/cac:Party/"
    "cac:PartyIdentification/cbc:ID;Shema identifikatora stranke (schemeID) 'SEPA' nije u "
    "popisu ISO 6523 ICD.\r\n"
    "BR-CL-03;greška;EN 16931;/Invoice/cac:InvoiceLine[1]/cac:Price/cbc:PriceAmount;Valuta "
    "iznosa (currencyID) nedostaje, a mora biti iz popisa ISO 4217.\r\n"
    "BR-CL-23;greška;EN 16931;/Invoice/cac:InvoiceLine[2]/cbc:InvoicedQuantity;Jedinica mjere "
    "(unitCode) 'kgm' nije u popisu UN/ECE preporuka 20 i 21.\r\n").encode("utf-8")

# Sound but for what the syntax rules look at: an element an invoice should
# not include (a warning, at the invoice) and an attachment that names
# neither its type nor its file (two errors, at the attachment).
SYNTAX = SOUND.replace(
    "<cbc:ID>R-7</cbc:ID>",
    "<cbc:ID>R-7</cbc:ID><cbc:UUID>u-1</cbc:UUID><cac:AdditionalDocumentReference><cbc:ID>A"
    "</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject>QQ=="
    "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>", 1)
ATTACHMENT = ("/Invoice/cac:AdditionalDocumentReference/cac:Attachment"
              "/cbc:EmbeddedDocumentBinaryObject")
SYNTAX_CHECKS = CHECKS_RECORD + (
    f"UBL-DT-06;greška;EN 16931;{ATTACHMENT};Prilogu nedostaje vrsta sadržaja (atribut "
    "mimeCode).\r\n"
    f"UBL-DT-07;greška;EN 16931;{ATTACHMENT};Prilogu nedostaje naziv datoteke (atribut "
    "filename).\r\n"
    "UBL-CR-005;upozorenje;EN 16931;/Invoice;Element cbc:UUID ne bi trebao biti naveden.\r\n"
).encode("utf-8")

# One too many of something a model rule reads as a single value: the
# official validator stops on these without a verdict, so the comparison
# with it cannot show them; the bridge names the syntax rule broken.
DOUBLED = [
    ("seller-name", SOUND.replace("<cbc:RegistrationName>Prodavatelj GmbH</cbc:RegistrationName>",
                                  "<cbc:RegistrationName>Prodavatelj GmbH</cbc:RegistrationName>"
                                  "<cbc:RegistrationName>P</cbc:RegistrationName>", 1),
     "UBL-SR-09;greška;EN 16931;/Invoice;Element cac:AccountingSupplierParty/cac:Party/"
     "cac:PartyLegalEntity/cbc:RegistrationName smije se navesti najviše jednom, a navedeno je "
     "2 puta."),
    ("buyer-name", SOUND.replace("<cbc:RegistrationName>Kupac AG</cbc:RegistrationName>",
                                 "<cbc:RegistrationName>Kupac AG</cbc:RegistrationName>"
                                 "<cbc:RegistrationName>K</cbc:RegistrationName>", 1),
     "UBL-SR-15;greška;EN 16931;/Invoice;Element cac:AccountingCustomerParty/cac:Party/"
     "cac:PartyLegalEntity/cbc:RegistrationName smije se navesti najviše jednom, a navedeno je "
     "2 puta."),
    ("representative-name", SOUND.replace(
        "<cac:TaxTotal>", "<cac:TaxRepresentativeParty><cac:PartyName><cbc:Name>T1</cbc:Name>"
        "</cac:PartyName><cac:PartyName><cbc:Name>T2</cbc:Name></cac:PartyName>"
        "</cac:TaxRepresentativeParty><cac:TaxTotal>", 1),
     "UBL-SR-22;greška;EN 16931;/Invoice/cac:TaxRepresentativeParty;Naziv poreznog zastupnika "
     "(BT-62) smije se navesti najviše jednom, a navedeno je 2 puta."),
    ("payment-means-codes", SOUND.replace(
        "<cac:TaxTotal>", "<cac:PaymentMeans><cbc:PaymentMeansCode>30</cbc:PaymentMeansCode>"
        "<cbc:PaymentMeansCode>58</cbc:PaymentMeansCode></cac:PaymentMeans><cac:TaxTotal>", 1),
     "UBL-SR-47;greška;EN 16931;/Invoice;Načini plaćanja (BT-81) nisu jednaki: '30' i '58'.\r\n"
     "UBL-SR-27;greška;EN 16931;/Invoice/cac:PaymentMeans;Oznaka načina plaćanja (BT-81) smije "
     "se navesti najviše jednom, a navedeno je 2 puta."),
]

# An invoice element and nothing in it: refused, and checks.csv lists what
# it lacks.
EMPTY_INVOICE = ubl_invoice("")
EMPTY_INVOICE_CHECKS = CHECKS_RECORD + "".join(
    f"{rule};greška;EN 16931;/Invoice;{text}\r\n" for rule, text in [
        ("BR-01", "Račun nema identifikator specifikacije (BT-24)."),
        ("BR-02", "Račun nema broj (BT-1)."),
        ("BR-03", "Račun nema datum izdavanja (BT-2)."),
        ("BR-04", "Račun nema šifru vrste računa (BT-3)."),
        ("BR-05", "Račun nema šifru valute (BT-5)."),
        ("BR-06", "Račun nema naziv prodavatelja (BT-27)."),
        ("BR-07", "Račun nema naziv kupca (BT-44)."),
        ("BR-08", "Račun nema poštansku adresu prodavatelja (BG-5)."),
        ("BR-10", "Račun nema poštansku adresu kupca (BG-8)."),
        ("BR-16", "Račun nema nijednu stavku (BG-25)."),
        ("BR-CO-18", "Račun nema nijednu rekapitulaciju PDV-a (BG-23)."),
    ]).encode("utf-8")


# The sound invoice under the Croatian CIUS, with an issue date
# and a price's base quantity that are no date and no number. The official
# validator stops on such a document without a verdict; the bridge breaks
# the rule that reads the value and names it, beside the Croatian rules the
# invoice breaks anyway (it was never meant for Croatia).
CROATIAN_CUSTOMIZATION = ("urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.hr:cius-2025:1.0"
                          "#conformant#urn:mfin.gov.hr:ext-2025:1.0")
CROATIAN = (SOUND.replace(">urn:cen.eu:en16931:2017<", f">{CROATIAN_CUSTOMIZATION}<")
            .replace(">2026-01-15<", ">15.01.2026.<")
            .replace('<cbc:PriceAmount currencyID="EUR">60.00</cbc:PriceAmount>',
                     '<cbc:PriceAmount currencyID="EUR">60.00</cbc:PriceAmount>'
                     '<cbc:BaseQuantity unitCode="C62">jedan</cbc:BaseQuantity>'))
CROATIAN_CHECKS = "".join(
    f"{rule};greška;HR CIUS 2025;/Invoice{place};{text}\r\n" for rule, place, text in [
        ("HR-BR-40", "", "Datum izdavanja računa (BT-2) mora biti od 1. 1. 2026. do 1. 1. 2100. "
         "Datum izdavanja (BT-2) nije ispravna vrijednost: '15.01.2026.'."),
        ("HR-BR-2", "", "Vrijeme izdavanja računa (HR-BT-2) mora biti navedeno kao hh:mm:ss."),
        ("HR-BR-34", "", "Oznaka procesa (BT-23) mora biti navedena, od P1 do P12 ili "
         "P99:oznaka kupca."),
        ("HR-BR-4", "", "Iznos za plaćanje (BT-115) je veći od 0 ili nije naveden, a datum "
         "dospijeća (BT-9) nije naveden."),
        ("HR-BR-41", "", "Datum dospijeća (BT-9) mora biti od 1. 1. 1900. do prije 1. 1. 2100. "
         "Datum dospijeća (BT-9) nije naveden."),
        ("HR-BR-7", "/cac:AccountingSupplierParty",
         "Elektronička adresa prodavatelja (BT-34) nije navedena."),
        ("HR-BR-37", "/cac:AccountingSupplierParty", "Oznaka operatera (HR-BT-4) nije navedena."),
        ("HR-BR-9", "/cac:AccountingSupplierParty", "OIB operatera (HR-BT-5) mora biti naveden "
         "kao 11 znamenki s ispravnom kontrolnom znamenkom. OIB nije naveden."),
        ("HR-BR-10", "/cac:AccountingCustomerParty",
         "Elektronička adresa kupca (BT-49) nije navedena."),
        ("HR-BR-20", "/cac:InvoiceLine[1]", "Jedinična količina cijene artikla (BT-149) mora "
         "biti veća od 0. Jedinična količina cijene (BT-149) nije ispravna vrijednost: "
         "'jedan'."),
        ("HR-BR-25", "/cac:InvoiceLine[1]/cac:Item", "Artikl mora imati klasifikaciju iz sheme "
         "CG (KPD), osim na računu za predujam i na odobrenju. Stavka '1'."),
        ("HR-BR-25", "/cac:InvoiceLine[2]/cac:Item", "Artikl mora imati klasifikaciju iz sheme "
         "CG (KPD), osim na računu za predujam i na odobrenju. Stavka '2'."),
    ]).encode("utf-8")

RSM = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
RAM = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
UDT = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"


def cii_line(number, net, name):
    return (f"<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument>"
            f"<ram:LineID>{number}</ram:LineID></ram:AssociatedDocumentLineDocument>"
            f"<ram:SpecifiedTradeProduct><ram:Name>{name}</ram:Name></ram:SpecifiedTradeProduct>"
            f"<ram:SpecifiedLineTradeAgreement><ram:NetPriceProductTradePrice><ram:ChargeAmount>"
            f"{net}</ram:ChargeAmount></ram:NetPriceProductTradePrice>"
            f"</ram:SpecifiedLineTradeAgreement><ram:SpecifiedLineTradeDelivery>"
            f'<ram:BilledQuantity unitCode="C62">1</ram:BilledQuantity>'
            f"</ram:SpecifiedLineTradeDelivery><ram:SpecifiedLineTradeSettlement>"
            f"<ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S"
            f"</ram:CategoryCode><ram:RateApplicablePercent>25</ram:RateApplicablePercent>"
            f"</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementLineMonetarySummation>"
            f"<ram:LineTotalAmount>{net}</ram:LineTotalAmount>"
            f"</ram:SpecifiedTradeSettlementLineMonetarySummation>"
            f"</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>")


def cii_party(role, name, vat_id=""):
    registration = (f'<ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">{vat_id}</ram:ID>'
                    "</ram:SpecifiedTaxRegistration>" if vat_id else "")
    return (f"<ram:{role}><ram:Name>{name}</ram:Name><ram:PostalTradeAddress><ram:CountryID>DE"
            f"</ram:CountryID></ram:PostalTradeAddress>{registration}</ram:{role}>")


# A cross-industry invoice whose line amounts, 1.004 and 0.001, make 1.005:
# 1.01 in cents as decimals, but that syntax's rule file sums them as doubles
# (1.00499...) and so expects 1.00. Its card number is too long, which is an
# error in this syntax (a warning in the other).
CII_INVOICE = (
    f'<?xml version="1.0" encoding="UTF-8"?>\n<rsm:CrossIndustryInvoice xmlns:rsm="{RSM}" '
    f'xmlns:ram="{RAM}" xmlns:udt="{UDT}"><rsm:ExchangedDocumentContext>'
    "<ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017</ram:ID>"
    "</ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
    "<rsm:ExchangedDocument><ram:ID>C-7</ram:ID><ram:TypeCode>380</ram:TypeCode>"
    '<ram:IssueDateTime><udt:DateTimeString format="102">20260115</udt:DateTimeString>'
    "</ram:IssueDateTime></rsm:ExchangedDocument><rsm:SupplyChainTradeTransaction>"
    + cii_line(1, "1.004", "Vijak") + cii_line(2, "0.001", "Matica")
    + "<ram:ApplicableHeaderTradeAgreement>"
    + cii_party("SellerTradeParty", "Prodavatelj GmbH", "DE123456789")
    + cii_party("BuyerTradeParty", "Kupac AG") + "</ram:ApplicableHeaderTradeAgreement>"
    "<ram:ApplicableHeaderTradeDelivery/><ram:ApplicableHeaderTradeSettlement>"
    "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
    "<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>48</ram:TypeCode>"
    "<ram:ApplicableTradeSettlementFinancialCard><ram:ID>123456789012</ram:ID>"
    "</ram:ApplicableTradeSettlementFinancialCard></ram:SpecifiedTradeSettlementPaymentMeans>"
    "<ram:ApplicableTradeTax><ram:CalculatedAmount>0.25</ram:CalculatedAmount>"
    "<ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>1.01</ram:BasisAmount>"
    "<ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>25"
    "</ram:RateApplicablePercent></ram:ApplicableTradeTax>"
    "<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:LineTotalAmount>1.01"
    "</ram:LineTotalAmount><ram:TaxBasisTotalAmount>1.01</ram:TaxBasisTotalAmount>"
    '<ram:TaxTotalAmount currencyID="EUR">0.25</ram:TaxTotalAmount>'
    "<ram:GrandTotalAmount>1.26</ram:GrandTotalAmount><ram:DuePayableAmount>1.26"
    "</ram:DuePayableAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
    "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>"
    "</rsm:CrossIndustryInvoice>")

CII_TRANSACTION = "/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction"
CII_INVOICE_CHECKS = CHECKS_RECORD + "".join(
    f"{rule};greška;EN 16931;{CII_TRANSACTION}/{place};{text}\r\n" for rule, place, text in [
        ("BR-DEC-23", "ram:IncludedSupplyChainTradeLineItem[1]",
         "Neto iznos stavke (BT-131) ima više od dvije decimale. Decimala: 3."),
        ("BR-DEC-23", "ram:IncludedSupplyChainTradeLineItem[2]",
         "Neto iznos stavke (BT-131) ima više od dvije decimale. Decimala: 3."),
        ("BR-51", "ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeSettlementPaymentMeans"
         "/ram:ApplicableTradeSettlementFinancialCard",
         "Broj platne kartice (BT-87) naveden je s više od 10 znakova. Znakova: 12."),
        ("BR-CO-10", "ram:ApplicableHeaderTradeSettlement"
         "/ram:SpecifiedTradeSettlementHeaderMonetarySummation",
         "Zbroj neto iznosa stavaka (BT-106) nije jednak zbroju neto iznosa svih stavaka "
         "(BT-131). BT-106 je 1.01, a treba biti 1."),
    ]).encode("utf-8")


# The same invoice carrying what its syntax should not: a name on the
# document and two texts in its note (warnings), a currency on a line amount
# and an issue date written with dashes (errors).
CII_SYNTAX = (CII_INVOICE
              .replace("<ram:TypeCode>380</ram:TypeCode>",
                       "<ram:TypeCode>380</ram:TypeCode><ram:Name>Račun</ram:Name>", 1)
              .replace("</ram:IssueDateTime>",
                       "</ram:IssueDateTime><ram:IncludedNote><ram:Content>a</ram:Content>"
                       "<ram:Content>b</ram:Content></ram:IncludedNote>", 1)
              .replace(">20260115<", ">2026-01-15<", 1)
              .replace("<ram:LineTotalAmount>1.004<", '<ram:LineTotalAmount currencyID="EUR">1.004<',
                       1))
CII_DOCUMENT = "/rsm:CrossIndustryInvoice/rsm:ExchangedDocument"
CII_SYNTAX_RECORDS = [
    f"CII-DT-097;greška;EN 16931;{CII_DOCUMENT}/ram:IssueDateTime/udt:DateTimeString;Datum "
    "'2026-01-15' nije zapisan kao GGGGMMDD (format 102).\r\n",
    f"CII-DT-031;greška;EN 16931;{CII_TRANSACTION}/ram:IncludedSupplyChainTradeLineItem[1]"
    "/ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeSettlementLineMonetarySummation"
    "/ram:LineTotalAmount;Atribut @currencyID ne smije biti naveden.\r\n",
    f"CII-SR-013;upozorenje;EN 16931;{CII_DOCUMENT};Element ram:Name ne bi trebao biti "
    "naveden.\r\n",
    f"CII-SR-030;upozorenje;EN 16931;{CII_DOCUMENT}/ram:IncludedNote;Element ram:Content "
    "trebao bi se pojaviti najviše jednom, a pojavljuje se 2 puta.\r\n",
]


class ChecksTableTest(ParserTestCase):
    def run_one(self, name, xml, *extra):
        self.write(os.path.join("in", name), xml)
        result = self.run_parser("ParseEracun", "-i", os.path.join("in", name),
                                 "-dir", name + ".out", *extra)
        self.assertRan(result)
        return name + ".out"

    def test_a_broken_invoice_converts_and_checks_csv_holds_the_verdict(self):
        out = self.run_one("r.xml", BROKEN_TOTALS, "-extra", "checks")
        self.assertResult(b"OK")
        self.assertEqual(sorted(self.listing(out)), ["body.csv", "checks.csv", "header.csv"])
        self.assertEqual(self.read(out, "checks.csv"), BROKEN_TOTALS_CHECKS)

    def test_checks_join_the_other_extras_and_change_none_of_them(self):
        plain = self.run_one("plain.xml", BROKEN_TOTALS, "-extra", "vat,attachments")
        both = self.run_one("both.xml", BROKEN_TOTALS, "-extra", "checks,vat,attachments,checks")
        self.assertEqual(sorted(self.listing(both)),
                         sorted(self.listing(plain) + ["checks.csv"]))
        for table in self.listing(plain):
            with self.subTest(table):
                self.assertEqual(self.read(both, table), self.read(plain, table))
        self.assertEqual(self.read(both, "checks.csv"), BROKEN_TOTALS_CHECKS)

    def test_a_sound_invoice_gets_the_label_record_alone(self):
        sound = BROKEN_TOTALS.replace(">40.10<", ">40.00<").replace(">125.01<", ">125.00<")
        out = self.run_one("sound.xml", sound, "-extra", "checks")
        self.assertEqual(self.read(out, "checks.csv"), CHECKS_RECORD)

    def test_a_period_is_judged_by_its_dates_and_a_text_that_is_no_date_is_named(self):
        # The validators compare the dates as dates (a zone moves the day's
        # first instant); on a text that is no date they stop without a
        # verdict, where the rule that needed the date is reported broken.
        sound = BROKEN_TOTALS.replace(">40.10<", ">40.00<").replace(">125.01<", ">125.00<")
        rule = ("BR-29;greška;EN 16931;/Invoice/cac:InvoicePeriod;Kraj obračunskog razdoblja "
                "(BT-74) je prije njegova početka (BT-73). ")
        for start, end, records in [
            ("2026-01-01+01:00", "2026-01-01Z", ""),
            ("2026-01-31", "2026-01-01", rule + "Početak je 2026-01-31, kraj 2026-01-01.\r\n"),
            ("2026-01-01", "2026-02-30",
             rule + "Datum kraja razdoblja nije ispravna vrijednost: '2026-02-30'.\r\n"),
        ]:
            with self.subTest(start=start, end=end):
                period = (f"<cac:InvoicePeriod><cbc:StartDate>{start}</cbc:StartDate>"
                          f"<cbc:EndDate>{end}</cbc:EndDate></cac:InvoicePeriod>")
                xml = sound.replace("<cac:AccountingSupplierParty>",
                                    period + "<cac:AccountingSupplierParty>", 1)
                out = self.run_one(f"period-{end}.xml", xml, "-extra", "checks")
                self.assertResult(b"OK")
                self.assertEqual(self.read(out, "checks.csv"),
                                 CHECKS_RECORD + records.encode("utf-8"))

    def test_an_intra_community_supply_is_judged_on_the_invoice_and_on_its_breakdown(self):
        # Every amount at rate 0 in category 'K', the breakdown's base 10
        # short of the lines, and neither the delivery nor the exemption
        # reason given: two faults on the invoice, then two on the
        # breakdown's category, each in the artefact's order.
        sound = BROKEN_TOTALS.replace(">40.10<", ">40.00<").replace(">125.01<", ">125.00<")
        supply = (sound.replace("<cbc:ID>S</cbc:ID>", "<cbc:ID>K</cbc:ID>")
                  .replace("<cbc:Percent>25</cbc:Percent>", "<cbc:Percent>0</cbc:Percent>")
                  .replace(">25.00<", ">0.00<").replace(">125.00<", ">100.00<")
                  .replace('<cbc:TaxableAmount currencyID="EUR">100.00<',
                           '<cbc:TaxableAmount currencyID="EUR">90.00<'))
        category = "/Invoice/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory"
        expected = CHECKS_RECORD + "".join(
            f"{rule};greška;EN 16931;{place};{text}\r\n" for rule, place, text in [
                ("BR-IC-11", "/Invoice", "Uz rekapitulaciju isporuke unutar EU (kategorija 'K') "
                 "nema stvarnog datuma isporuke (BT-72) ni obračunskog razdoblja (BG-14)."),
                ("BR-IC-12", "/Invoice", "Uz rekapitulaciju isporuke unutar EU (kategorija 'K') "
                 "nema oznake države isporuke (BT-80)."),
                ("BR-IC-08", category, "Osnovica isporuke unutar EU (BT-116) nije zbroj neto "
                 "iznosa stavaka i troškova umanjen za popuste te kategorije ('K'). "
                 "BT-116 je 90, a treba biti 100."),
                ("BR-IC-10", category, "Rekapitulacija isporuke unutar EU (kategorija 'K') nema "
                 "razlog oslobođenja (BT-120) ni njegovu šifru (BT-121)."),
            ]).encode("utf-8")
        out = self.run_one("supply.xml", supply, "-extra", "checks")
        self.assertResult(b"OK")
        self.assertEqual(self.read(out, "checks.csv"), expected)

    def test_a_code_outside_its_list_is_named_at_its_element(self):
        out = self.run_one("codes.xml", BROKEN_CODES, "-extra", "checks")
        self.assertResult(b"OK")
        self.assertEqual(self.read(out, "checks.csv"), BROKEN_CODES_CHECKS)

    def test_the_syntax_rules_name_the_element_and_warn_after_the_errors(self):
        out = self.run_one("syntax.xml", SYNTAX, "-extra", "checks")
        self.assertResult(b"OK")
        self.assertEqual(self.read(out, "checks.csv"), SYNTAX_CHECKS)

    def test_one_too_many_of_a_single_value_breaks_its_syntax_rule(self):
        for name, xml, records in DOUBLED:
            with self.subTest(name):
                out = self.run_one(name + ".xml", xml, "-extra", "checks")
                self.assertResult(b"OK")
                table = self.read(out, "checks.csv").decode("utf-8").split("\r\n")
                syntax = [record for record in table if record.startswith("UBL-")]
                self.assertEqual(syntax, records.split("\r\n"))

    def test_an_invoice_of_which_nothing_is_read_says_what_it_lacks(self):
        out = self.run_one("empty.xml", EMPTY_INVOICE, "-extra", "checks,vat")
        self.assertResultStartsWith(300, "Processing error - Error processing XML fields: no "
                                         "invoice field and no line found")
        self.assertEqual(self.listing(out), ["checks.csv"])
        self.assertEqual(self.read(out, "checks.csv"), EMPTY_INVOICE_CHECKS)

    def test_a_cross_industry_invoice_is_judged_by_its_own_rule_file(self):
        # Its paths carry the document's prefixes, the line total is summed
        # as that rule file sums it, and the long card number is an error.
        out = self.run_one("c.xml", CII_INVOICE, "-extra", "checks")
        self.assertResult(b"OK")
        self.assertEqual(self.read(out, "checks.csv"), CII_INVOICE_CHECKS)

    def test_a_croatian_invoice_names_a_value_the_validator_cannot_read(self):
        out = self.run_one("hr.xml", CROATIAN, "-extra", "checks")
        self.assertResult(b"OK")
        records = self.read(out, "checks.csv").splitlines(keepends=True)
        self.assertEqual(records[0], CHECKS_RECORD)
        # Only the Croatian records: which EN 16931 rules such an invoice
        # breaks is the comparison suites' business.
        croatian = b"".join(r for r in records if b";HR CIUS 2025;" in r)
        self.assertEqual(croatian, CROATIAN_CHECKS)

    def test_what_a_cross_industry_invoice_should_not_carry_follows_its_errors(self):
        # Syntax errors sit among the model's at their places, in document
        # order; the warnings come after every error.
        out = self.run_one("s.xml", CII_SYNTAX, "-extra", "checks")
        self.assertResult(b"OK")
        table = self.read(out, "checks.csv").decode("utf-8")
        self.assertTrue(table.startswith(CHECKS_RECORD.decode("utf-8")))
        records = table[len(CHECKS_RECORD):].splitlines(True)
        syntax = [r for r in records if r.startswith("CII-")]
        self.assertEqual(syntax, CII_SYNTAX_RECORDS)
        # The model's verdict is the one without them, and every error comes
        # before the first warning.
        self.assertEqual("".join(r for r in records if not r.startswith("CII-")).encode("utf-8"),
                         CII_INVOICE_CHECKS[len(CHECKS_RECORD):])
        levels = [r.split(";")[1] for r in records]
        self.assertEqual(levels, sorted(levels, key=lambda level: level != "greška"))
        # The amount's error sits between the first line's fault and the
        # second's, in document order.
        lines = [i for i, r in enumerate(records) if r.startswith("BR-DEC-23;")]
        self.assertLess(lines[0], records.index(CII_SYNTAX_RECORDS[1]))
        self.assertLess(records.index(CII_SYNTAX_RECORDS[1]), lines[1])

    def test_no_checks_for_what_is_no_invoice(self):
        order = ('<Order xmlns="urn:oasis:names:specification:ubl:schema:xsd:Order-2" '
                 f'xmlns:cbc="{CBC}"><cbc:ID>N-1</cbc:ID></Order>')
        for name, xml in {"order.xml": order, "broken.xml": "<Invoice><cbc:ID>",
                          "stray.xml": "<x/>"}.items():
            with self.subTest(name):
                out = self.run_one(name, xml, "-extra", "checks")
                self.assertEqual(self.listing(out), [])

    def test_without_the_flag_there_is_no_checks_csv(self):
        out = self.run_one("r.xml", invoice("R-1", [("1", "Vijak")]))
        self.assertResult(b"OK")
        self.assertEqual(sorted(self.listing(out)), ["body.csv", "header.csv"])
