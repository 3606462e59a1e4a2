#!/usr/bin/env python3
"""Writes N made-up UBL 2.1 invoices of 10 to 50 KB each into a folder, for the
parser benchmark, or with --cii as many cross-industry invoices (UN/CEFACT CII
D16B, the second EN 16931 syntax) with the same content. With --faulty it
writes small invoices of both syntaxes instead, most of them broken in a way
an invoice check must notice (sums that do not add up, wrong codes, a missing
party or element, a wrong OIB check digit), for the checks' comparison with
the official validation artefacts. The same seed gives the same files.

Usage: bench/generate_invoices.py OUTPUT_FOLDER [--count 2000] [--seed 1] [--cii | --faulty]
"""

import argparse
import os
import random
import re

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
         xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
         xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID>
  <cbc:ID>{number}</cbc:ID>
  <cbc:IssueDate>2025-{month:02d}-{day:02d}</cbc:IssueDate>
  <cbc:DueDate>2025-{due_month:02d}-{day:02d}</cbc:DueDate>
  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
  <cbc:Note>Račun br. {number}; hvala na povjerenju &amp; suradnji.</cbc:Note>
  <cbc:TaxPointDate>2025-{month:02d}-{day:02d}</cbc:TaxPointDate>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cac:AccountingSupplierParty>
    <cac:Party>
      <cac:PostalAddress>
        <cbc:StreetName>Ulica {street} {house}</cbc:StreetName>
        <cbc:CityName>{city}</cbc:CityName>
        <cbc:PostalZone>{zip}</cbc:PostalZone>
        <cac:Country><cbc:IdentificationCode>HR</cbc:IdentificationCode></cac:Country>
      </cac:PostalAddress>
      <cac:PartyLegalEntity>
        <cbc:RegistrationName>Dobavljač {supplier} d.o.o.</cbc:RegistrationName>
        <cbc:CompanyID>{supplier_id}</cbc:CompanyID>
      </cac:PartyLegalEntity>
    </cac:Party>
  </cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty>
    <cac:Party>
      <cac:PartyLegalEntity>
        <cbc:RegistrationName>Kupac {customer} j.d.o.o.</cbc:RegistrationName>
        <cbc:CompanyID>{customer_id}</cbc:CompanyID>
      </cac:PartyLegalEntity>
    </cac:Party>
  </cac:AccountingCustomerParty>
  <cac:PaymentMeans>
    <cbc:PaymentMeansCode>30</cbc:PaymentMeansCode>
    <cbc:PaymentID>HR00 {number}</cbc:PaymentID>
    <cac:PayeeFinancialAccount><cbc:ID>HR00{iban}</cbc:ID></cac:PayeeFinancialAccount>
  </cac:PaymentMeans>
"""

TOTALS = """  <cac:TaxTotal>
    <cbc:TaxAmount currencyID="EUR">{tax:.2f}</cbc:TaxAmount>
    <cac:TaxSubtotal>
      <cbc:TaxableAmount currencyID="EUR">{base25:.2f}</cbc:TaxableAmount>
      <cbc:TaxAmount currencyID="EUR">{tax25:.2f}</cbc:TaxAmount>
      <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>25</cbc:Percent>
        <cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory>
    </cac:TaxSubtotal>
    <cac:TaxSubtotal>
      <cbc:TaxableAmount currencyID="EUR">{base13:.2f}</cbc:TaxableAmount>
      <cbc:TaxAmount currencyID="EUR">{tax13:.2f}</cbc:TaxAmount>
      <cac:TaxCategory><cbc:ID>AA</cbc:ID><cbc:Percent>13</cbc:Percent>
        <cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory>
    </cac:TaxSubtotal>
  </cac:TaxTotal>
  <cac:LegalMonetaryTotal>
    <cbc:LineExtensionAmount currencyID="EUR">{net:.2f}</cbc:LineExtensionAmount>
    <cbc:TaxExclusiveAmount currencyID="EUR">{net:.2f}</cbc:TaxExclusiveAmount>
    <cbc:TaxInclusiveAmount currencyID="EUR">{gross:.2f}</cbc:TaxInclusiveAmount>
    <cbc:PayableAmount currencyID="EUR">{gross:.2f}</cbc:PayableAmount>
  </cac:LegalMonetaryTotal>
"""

LINE = """  <cac:InvoiceLine>
    <cbc:ID>{n}</cbc:ID>
    <cbc:InvoicedQuantity unitCode="{unit}">{qty}</cbc:InvoicedQuantity>
    <cbc:LineExtensionAmount currencyID="EUR">{amount:.2f}</cbc:LineExtensionAmount>
{allowance}    <cac:Item>
      <cbc:Description>{description}</cbc:Description>
      <cbc:Name>{name}</cbc:Name>
      <cac:SellersItemIdentification><cbc:ID>ART-{article}</cbc:ID></cac:SellersItemIdentification>
      <cac:ClassifiedTaxCategory><cbc:ID>{category}</cbc:ID><cbc:Percent>{rate}</cbc:Percent>
        <cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory>
    </cac:Item>
    <cac:Price>
      <cbc:PriceAmount currencyID="EUR">{price:.2f}</cbc:PriceAmount>
      <cbc:BaseQuantity unitCode="{unit}">1</cbc:BaseQuantity>
    </cac:Price>
  </cac:InvoiceLine>
"""

ALLOWANCE = """    <cac:AllowanceCharge>
      <cbc:ChargeIndicator>false</cbc:ChargeIndicator>
      <cbc:AllowanceChargeReason>Rabat</cbc:AllowanceChargeReason>
      <cbc:MultiplierFactorNumeric>{percent}</cbc:MultiplierFactorNumeric>
      <cbc:Amount currencyID="EUR">{discount:.2f}</cbc:Amount>
      <cbc:BaseAmount currencyID="EUR">{gross:.2f}</cbc:BaseAmount>
    </cac:AllowanceCharge>
"""

WORDS = ["čaj", "šećer", "žlica", "ćevapi", "đumbir", "kava", "mlijeko", "brašno", "ulje",
         "sol", "papar", "riža", "tjestenina", "sapun", "papir", "olovka", "bilježnica"]
CITIES = [("Zagreb", "10000"), ("Split", "21000"), ("Rijeka", "51000"), ("Osijek", "31000"),
          ("Đakovo", "31400"), ("Čakovec", "40000"), ("Šibenik", "22000"), ("Požega", "34000")]


def make_invoice(rng, number, target_size):
    city, zip_code = rng.choice(CITIES)
    head = HEAD.format(number=f"{number}-1-1", month=rng.randint(1, 11), due_month=12,
                       day=rng.randint(1, 28), street=rng.choice(WORDS).capitalize(),
                       house=rng.randint(1, 200), city=city, zip=zip_code,
                       supplier=rng.choice(WORDS), supplier_id=f"{rng.randrange(10**11):011d}",
                       customer=rng.choice(WORDS), customer_id=f"{rng.randrange(10**11):011d}",
                       iban=f"{rng.randrange(10**17):017d}")
    lines = []
    size = len(head.encode()) + 1500
    base = {25: 0.0, 13: 0.0}
    n = 0
    while size < target_size:
        n += 1
        qty = rng.randint(1, 40)
        price = rng.randint(50, 50000) / 100
        gross = qty * price
        allowance = ""
        amount = gross
        if rng.random() < 0.3:
            percent = rng.choice([5, 10, 15])
            discount = round(gross * percent / 100, 2)
            amount = gross - discount
            allowance = ALLOWANCE.format(percent=percent, discount=discount, gross=gross)
        rate = rng.choice([25, 13])
        base[rate] += amount
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12)))
        line = LINE.format(n=n, unit=rng.choice(["H87", "KGM", "C62", "LTR"]), qty=qty,
                           amount=amount, allowance=allowance, description=words.capitalize(),
                           name=rng.choice(WORDS).capitalize(), article=rng.randint(1, 99999),
                           category="S" if rate == 25 else "AA", rate=rate, price=price)
        lines.append(line)
        size += len(line.encode())
    tax25, tax13 = base[25] * 0.25, base[13] * 0.13
    net = base[25] + base[13]
    totals = TOTALS.format(tax=tax25 + tax13, base25=base[25], tax25=tax25, base13=base[13],
                           tax13=tax13, net=net, gross=net + tax25 + tax13)
    return head + totals + "".join(lines) + "</Invoice>\n"


CII_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
    xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
    xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocumentContext>
    <ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017</ram:ID>
    </ram:GuidelineSpecifiedDocumentContextParameter>
  </rsm:ExchangedDocumentContext>
  <rsm:ExchangedDocument>
    <ram:ID>{number}</ram:ID>
    <ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime><udt:DateTimeString format="102">2025{month:02d}{day:02d}</udt:DateTimeString></ram:IssueDateTime>
    <ram:IncludedNote><ram:Content>Račun br. {number}; hvala na povjerenju &amp; suradnji.</ram:Content></ram:IncludedNote>
  </rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>
"""

CII_LINE = """    <ram:IncludedSupplyChainTradeLineItem>
      <ram:AssociatedDocumentLineDocument><ram:LineID>{n}</ram:LineID></ram:AssociatedDocumentLineDocument>
      <ram:SpecifiedTradeProduct>
        <ram:SellerAssignedID>ART-{article}</ram:SellerAssignedID>
        <ram:Name>{name}</ram:Name>
        <ram:Description>{description}</ram:Description>
      </ram:SpecifiedTradeProduct>
      <ram:SpecifiedLineTradeAgreement>
        <ram:NetPriceProductTradePrice>
          <ram:ChargeAmount>{price:.2f}</ram:ChargeAmount>
          <ram:BasisQuantity unitCode="{unit}">1</ram:BasisQuantity>
        </ram:NetPriceProductTradePrice>
      </ram:SpecifiedLineTradeAgreement>
      <ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode="{unit}">{qty}</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>
      <ram:SpecifiedLineTradeSettlement>
        <ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>{category}</ram:CategoryCode>
          <ram:RateApplicablePercent>{rate}</ram:RateApplicablePercent></ram:ApplicableTradeTax>
{allowance}        <ram:SpecifiedTradeSettlementLineMonetarySummation>
          <ram:LineTotalAmount>{amount:.2f}</ram:LineTotalAmount>
        </ram:SpecifiedTradeSettlementLineMonetarySummation>
      </ram:SpecifiedLineTradeSettlement>
    </ram:IncludedSupplyChainTradeLineItem>
"""

CII_ALLOWANCE = """        <ram:SpecifiedTradeAllowanceCharge>
          <ram:ChargeIndicator><udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>
          <ram:CalculationPercent>{percent}</ram:CalculationPercent>
          <ram:BasisAmount>{gross:.2f}</ram:BasisAmount>
          <ram:ActualAmount>{discount:.2f}</ram:ActualAmount>
          <ram:Reason>Rabat</ram:Reason>
        </ram:SpecifiedTradeAllowanceCharge>
"""

CII_TAIL = """    <ram:ApplicableHeaderTradeAgreement>
      <ram:SellerTradeParty>
        <ram:Name>Dobavljač {supplier} d.o.o.</ram:Name>
        <ram:SpecifiedLegalOrganization><ram:ID>{supplier_id}</ram:ID></ram:SpecifiedLegalOrganization>
        <ram:PostalTradeAddress>
          <ram:PostcodeCode>{zip}</ram:PostcodeCode>
          <ram:LineOne>Ulica {street} {house}</ram:LineOne>
          <ram:CityName>{city}</ram:CityName>
          <ram:CountryID>HR</ram:CountryID>
        </ram:PostalTradeAddress>
      </ram:SellerTradeParty>
      <ram:BuyerTradeParty>
        <ram:Name>Kupac {customer} j.d.o.o.</ram:Name>
        <ram:URIUniversalCommunication><ram:URIID schemeID="9934">{customer_id}</ram:URIID></ram:URIUniversalCommunication>
      </ram:BuyerTradeParty>
    </ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeDelivery/>
    <ram:ApplicableHeaderTradeSettlement>
      <ram:PaymentReference>HR00 {number}</ram:PaymentReference>
      <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
      <ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>30</ram:TypeCode>
        <ram:PayeePartyCreditorFinancialAccount><ram:IBANID>HR00{iban}</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>
      </ram:SpecifiedTradeSettlementPaymentMeans>
      <ram:ApplicableTradeTax>
        <ram:CalculatedAmount>{tax25:.2f}</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>
        <ram:BasisAmount>{base25:.2f}</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode>
        <ram:TaxPointDate><udt:DateString format="102">2025{month:02d}{day:02d}</udt:DateString></ram:TaxPointDate>
        <ram:RateApplicablePercent>25</ram:RateApplicablePercent>
      </ram:ApplicableTradeTax>
      <ram:ApplicableTradeTax>
        <ram:CalculatedAmount>{tax13:.2f}</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>
        <ram:BasisAmount>{base13:.2f}</ram:BasisAmount><ram:CategoryCode>AA</ram:CategoryCode>
        <ram:RateApplicablePercent>13</ram:RateApplicablePercent>
      </ram:ApplicableTradeTax>
      <ram:SpecifiedTradePaymentTerms>
        <ram:DueDateDateTime><udt:DateTimeString format="102">202512{day:02d}</udt:DateTimeString></ram:DueDateDateTime>
      </ram:SpecifiedTradePaymentTerms>
      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
        <ram:LineTotalAmount>{net:.2f}</ram:LineTotalAmount>
        <ram:TaxBasisTotalAmount>{net:.2f}</ram:TaxBasisTotalAmount>
        <ram:TaxTotalAmount currencyID="EUR">{tax:.2f}</ram:TaxTotalAmount>
        <ram:GrandTotalAmount>{gross:.2f}</ram:GrandTotalAmount>
        <ram:DuePayableAmount>{gross:.2f}</ram:DuePayableAmount>
      </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    </ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
"""


def make_cii_invoice(rng, number, target_size):
    """The same kind of invoice in the cross-industry syntax: its lines come
    before the parties and totals, as the syntax orders them."""
    city, zip_code = rng.choice(CITIES)
    month, day = rng.randint(1, 11), rng.randint(1, 28)
    head = CII_HEAD.format(number=f"{number}-1-1", month=month, day=day)
    lines = []
    size = len(head.encode()) + 3000
    base = {25: 0.0, 13: 0.0}
    n = 0
    while size < target_size:
        n += 1
        qty = rng.randint(1, 40)
        price = rng.randint(50, 50000) / 100
        gross = qty * price
        allowance = ""
        amount = gross
        if rng.random() < 0.3:
            percent = rng.choice([5, 10, 15])
            discount = round(gross * percent / 100, 2)
            amount = gross - discount
            allowance = CII_ALLOWANCE.format(percent=percent, discount=discount, gross=gross)
        rate = rng.choice([25, 13])
        base[rate] += amount
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12)))
        line = CII_LINE.format(n=n, unit=rng.choice(["H87", "KGM", "C62", "LTR"]), qty=qty,
                               amount=amount, allowance=allowance,
                               description=words.capitalize(),
                               name=rng.choice(WORDS).capitalize(),
                               article=rng.randint(1, 99999),
                               category="S" if rate == 25 else "AA", rate=rate, price=price)
        lines.append(line)
        size += len(line.encode())
    tax25, tax13 = base[25] * 0.25, base[13] * 0.13
    net = base[25] + base[13]
    tail = CII_TAIL.format(
        number=f"{number}-1-1", month=month, day=day, street=rng.choice(WORDS).capitalize(),
        house=rng.randint(1, 200), city=city, zip=zip_code, supplier=rng.choice(WORDS),
        supplier_id=f"{rng.randrange(10**11):011d}", customer=rng.choice(WORDS),
        customer_id=f"{rng.randrange(10**11):011d}", iban=f"{rng.randrange(10**17):017d}",
        tax=tax25 + tax13, base25=base[25], tax25=tax25, base13=base[13], tax13=tax13, net=net,
        gross=net + tax25 + tax13)
    return head + "".join(lines) + tail


def generate(folder, count, seed=1, low_kb=10, high_kb=50, cii=False):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(seed)
    make = make_cii_invoice if cii else make_invoice
    total = 0
    for i in range(count):
        data = make(rng, 1000 + i, rng.randint(low_kb * 1024, high_kb * 1024)).encode()
        with open(os.path.join(folder, f"racun-{i:05d}.xml"), "wb") as f:
            f.write(data)
        total += len(data)
    return total


def oib(rng, valid=True):
    """An 11-digit OIB whose last digit is its check digit (ISO 7064,
    MOD 11,10), or any other digit when `valid` is false."""
    digits = [rng.randrange(10) for _ in range(10)]
    carry = 10
    for digit in digits:
        carry = (carry + digit) % 10 or 10
        carry = carry * 2 % 11
    check = (11 - carry) % 10
    if not valid:
        check = (check + rng.randrange(1, 10)) % 10
    return "".join(map(str, digits)) + str(check)


def _nudge_amount(rng, text, element):
    """One occurrence of `element`'s amount changed by a cent or more."""
    found = list(re.finditer(rf"(<{element}[^>]*>)(-?\d+\.\d\d)(</{element}>)", text))
    if not found:
        return text
    match = rng.choice(found)
    value = float(match.group(2)) + rng.choice([0.01, -0.01, 1, 10.5])
    return text[:match.start(2)] + f"{value:.2f}" + text[match.end(2):]


def _replace_one(rng, text, pattern, replacement):
    found = list(re.finditer(pattern, text, re.S))
    if not found:
        return text
    match = rng.choice(found)
    return text[:match.start()] + match.expand(replacement) + text[match.end():]


# Where each syntax is broken: the amounts a sum fault changes, the codes a
# code fault spoils, the parties and required elements a fault removes, and
# (UBL) a price given with more decimals than the Croatian rules allow.
FAULTS = {
    "ubl": {
        "sum": ["cbc:PayableAmount", "cbc:TaxInclusiveAmount", "cbc:LineExtensionAmount",
                "cbc:TaxAmount", "cbc:TaxableAmount", "cbc:TaxExclusiveAmount"],
        "code": [r"(<cbc:InvoiceTypeCode>)380(<)", r"(<cbc:DocumentCurrencyCode>)EUR(<)",
                 r'(currencyID=")EUR(")', r'(unitCode=")\w+(")',
                 r"(<cbc:IdentificationCode>)HR(<)", r"(<cbc:PaymentMeansCode>)30(<)",
                 r"(<cac:ClassifiedTaxCategory><cbc:ID>)\w+(<)"],
        "party": ["cac:AccountingCustomerParty", "cac:PostalAddress", "cac:PartyLegalEntity"],
        "element": ["cbc:IssueDate", "cbc:ID", "cbc:InvoiceTypeCode", "cbc:CustomizationID",
                    "cbc:Name", "cac:TaxTotal", "cbc:Percent", "cac:Price"],
        "decimals": [r'(<cbc:PriceAmount currencyID="EUR">\d+\.\d\d)()'],
    },
    "cii": {
        "sum": ["ram:DuePayableAmount", "ram:GrandTotalAmount", "ram:LineTotalAmount",
                "ram:CalculatedAmount", "ram:BasisAmount", "ram:TaxBasisTotalAmount"],
        "code": [r"(<ram:TypeCode>)380(<)", r"(<ram:InvoiceCurrencyCode>)EUR(<)",
                 r'(unitCode=")\w+(")', r"(<ram:CountryID>)HR(<)",
                 r"(<ram:CategoryCode>)\w+(<)", r"(<ram:TypeCode>)30(<)", r'(format=")102(")'],
        "party": ["ram:BuyerTradeParty", "ram:PostalTradeAddress", "ram:SellerTradeParty"],
        "element": ["ram:IssueDateTime", "ram:ID", "ram:Name", "ram:TypeCode",
                    "ram:RateApplicablePercent", "ram:InvoiceCurrencyCode"],
    },
}


def _break(rng, text, places):
    """One fault of a kind chosen at random, at a place chosen at random."""
    kind = rng.choice(sorted(places))
    place = rng.choice(places[kind])
    if kind == "sum":
        return _nudge_amount(rng, text, place)
    if kind in ("party", "element"):
        return _replace_one(rng, text, rf"\s*<{place}>.*?</{place}>", "")
    if kind == "decimals":
        return _replace_one(rng, text, place, r"\g<1>123456789012\2")
    return _replace_one(rng, text, place, rng.choice([r"\g<1>XX\2", r"\g<1>999\2"]))


def make_faulty_invoice(rng, number, cii):
    """A small invoice of either syntax with none, one or two faults. A UBL
    one's seller is in HR, so the Croatian rules apply to it; some carry the
    seller's VAT number as an OIB, its check digit right or wrong, and some
    name the Croatian CIUS."""
    make = make_cii_invoice if cii else make_invoice
    text = make(rng, number, rng.randint(2 * 1024, 6 * 1024))
    if not cii and rng.random() < 0.5:
        tax_scheme = (f"<cac:PartyTaxScheme><cbc:CompanyID>HR{oib(rng, rng.random() < 0.5)}"
                      "</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
                      "</cac:PartyTaxScheme>\n      ")
        text = text.replace("<cac:PartyLegalEntity>", tax_scheme + "<cac:PartyLegalEntity>", 1)
    if not cii and rng.random() < 0.3:
        text = text.replace("urn:cen.eu:en16931:2017<",
                            "urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.hr:cius-2025:1.0"
                            "#conformant#urn:mfin.gov.hr:ext-2025:1.0<", 1)
    for _ in range(rng.choice([0, 1, 1, 2])):
        text = _break(rng, text, FAULTS["cii" if cii else "ubl"])
    return text


def generate_faulty(folder, count, seed=1):
    """`count` small invoices, UBL and CII in turn, most of them broken."""
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(seed)
    total = 0
    for i in range(count):
        data = make_faulty_invoice(rng, 1000 + i, cii=i % 2 == 1).encode()
        with open(os.path.join(folder, f"racun-{i:05d}.xml"), "wb") as f:
            f.write(data)
        total += len(data)
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    kind = parser.add_mutually_exclusive_group()
    kind.add_argument("--cii", action="store_true", help="cross-industry invoices")
    kind.add_argument("--faulty", action="store_true",
                      help="small invoices of both syntaxes, most of them broken")
    args = parser.parse_args()
    if args.faulty:
        total = generate_faulty(args.folder, args.count, args.seed)
    else:
        total = generate(args.folder, args.count, args.seed, cii=args.cii)
    print(f"{args.count} invoices, {total / 1e6:.1f} MB in {args.folder}")


if __name__ == "__main__":
    main()
