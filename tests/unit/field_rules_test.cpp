// The rules that the maps carry as data: which document a file holds, charges
// passed over by the discount columns, the OIB from the electronic address,
// and the cross-industry invoice's dates and base quantity.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/parser/field_extraction.h"
#include "api/parser/field_map.h"
#include "xml/xml_reader.h"

namespace accbridge::parser {
namespace {

// The common start of the UBL namespaces. A document's own namespace is this plus its element name
// and "-2", so "Invoice" gives "...xsd:Invoice-2". It has to stand above kUblPrefixes, as
// constants in one file are initialised in the order they are written.
const std::string kUbl = "urn:oasis:names:specification:ubl:schema:xsd:";
const std::string kUblPrefixes = " xmlns:cac='" + kUbl +
                                 "CommonAggregateComponents-2' xmlns:cbc='" + kUbl +
                                 "CommonBasicComponents-2'";
// Ends in a colon because each use appends a name and its version, such as
// "CrossIndustryInvoice:100".
const std::string kCii = "urn:un:unece:uncefact:data:standard:";
const std::string kCiiPrefixes = " xmlns:rsm='" + kCii + "CrossIndustryInvoice:100' xmlns:ram='" +
                                 kCii +
                                 "ReusableAggregateBusinessInformationEntity:100' xmlns:udt='" +
                                 kCii + "UnqualifiedDataType:100'";

// The document's namespace is set as the default one, so an unprefixed element in the content
// belongs to it unless it declares its own. The content is inserted unescaped and must already be
// well-formed XML.
std::string ubl(const std::string& element, const std::string& content) {
  return "<" + element + " xmlns='" + kUbl + element + "-2'" + kUblPrefixes + ">" + content + "</" +
         element + ">";
}

// Unlike ubl(), the document element carries a prefix and no default namespace is set, so an
// unprefixed element in the content is in no namespace.
std::string cii(const std::string& content) {
  return "<rsm:CrossIndustryInvoice" + kCiiPrefixes + ">" + content + "</rsm:CrossIndustryInvoice>";
}

// Each row as label -> value, no value written as "<none>".
std::vector<std::map<std::string, std::string>> rowsOf(const FieldMap& map,
                                                       const std::string& xml) {
  const xml::Document document = xml::parseText(xml);
  const ExtractedRows extracted = extractRows(map, document);
  std::vector<std::map<std::string, std::string>> rows;
  for (const RowValues& values : extracted.rows) {
    auto& row = rows.emplace_back();
    for (std::size_t i = 0; i < values.size(); ++i) {
      row[extracted.labels[i]] = values[i] ? std::string(*values[i]) : "<none>";
    }
  }
  return rows;
}

// Each case is a whole document. Both the kind and the element that decided it are checked,
// because a document with nothing recognisable is also read as an invoice, and only the element's
// name shows which way the answer came about.
TEST(DecidingElementOfADocument, TheDocumentElementOrTheFirstDocumentBelowIt) {
  const std::string extensions =
      "urn:oasis:names:specification:ubl:schema:xsd:"
      "CommonExtensionComponents-2";
  // These samples declare their own default namespace, so they keep their meaning wherever they
  // are nested.
  const std::string note = "<CreditNote xmlns='" + kUbl + "CreditNote-2'/>";
  const std::string debit = "<DebitNote xmlns='" + kUbl + "DebitNote-2'/>";
  const std::string order = "<Order xmlns='" + kUbl + "Order-2'/>";
  // Written with a default namespace where cii() uses the prefix rsm. Both are expected to be
  // recognised, so it is the namespace that counts and not the prefix.
  const std::string crossIndustry =
      "<CrossIndustryInvoice xmlns='" + kCii + "CrossIndustryInvoice:100'/>";
  struct Case {
    const char* what;
    std::string xml;
    std::optional<DocumentKind> kind;  // nothing: refused as no invoice
    std::string element;               // the deciding element's local name
  };
  // Two steps are told apart here. A known document element decides at once, so an invoice holding
  // an order stays an invoice. Otherwise the first known element in document order decides, so an
  // order ahead of an invoice in an envelope gives no kind. In the extension case the order and
  // the credit note are skipped and the debit note after the block decides. An Order in a foreign
  // namespace is unknown, not refused, and falls back to invoice.
  const Case cases[] = {
      {"an invoice", ubl("Invoice", ""), DocumentKind::invoice, "Invoice"},
      {"a cross-industry invoice", cii(""), DocumentKind::crossIndustryInvoice,
       "CrossIndustryInvoice"},
      {"the document element decides over what it holds", ubl("Invoice", note),
       DocumentKind::invoice, "Invoice"},
      {"a credit note in an envelope",
       "<sbd:Envelope xmlns:sbd='urn:envelope'><sbd:Header><sbd:ID>1</sbd:ID></sbd:Header>" + note +
           "</sbd:Envelope>",
       DocumentKind::creditNote, "CreditNote"},
      {"the first known element of several, at any depth",
       "<e><a><b>" + crossIndustry + "</b></a>" + debit + "</e>",
       DocumentKind::crossIndustryInvoice, "CrossIndustryInvoice"},
      {"nothing inside an extension block counts",
       "<e><x:UBLExtensions xmlns:x='" + extensions + "'>" + order + note + "</x:UBLExtensions>" +
           debit + "</e>",
       DocumentKind::debitNote, "DebitNote"},
      {"a known name in another namespace does not count",
       "<e><CreditNote xmlns='" + kUbl + "Invoice-2'/></e>", DocumentKind::invoice, "e"},
      {"none at all: read from the document element as an invoice",
       "<Order xmlns='urn:example:order'/>", DocumentKind::invoice, "Order"},
      {"an order", order, std::nullopt, "Order"},
      {"an order before an invoice in an envelope", "<e>" + order + ubl("Invoice", "") + "</e>",
       std::nullopt, "Order"},
      {"an invoice holding an order", ubl("Invoice", order), DocumentKind::invoice, "Invoice"},
      {"a self-billed credit note", ubl("SelfBilledCreditNote", ""), DocumentKind::creditNote,
       "SelfBilledCreditNote"},
  };
  for (const Case& c : cases) {
    const xml::Document document = xml::parseText(c.xml);
    const DecidingElement deciding = decidingElement(document);
    EXPECT_EQ(deciding.kind, c.kind) << c.what;
    EXPECT_EQ(deciding.element.localName(), c.element) << c.what;
  }
}

// One line with the given allowance/charge blocks, each (indicator element or
// "" for none, amount, reason).
struct Block {
  // Ready-made XML from ublFlag() or ciiFlag(), inserted as it stands, so a block built for one
  // syntax does not fit the other.
  std::string indicator;
  std::string amount;
  std::string reason;
};

// The blocks keep the order of the vector, which matters because the discount columns take the
// first block that is not a charge.
std::string ublLine(const std::vector<Block>& blocks) {
  std::string line = "<cac:InvoiceLine><cbc:ID>1</cbc:ID>";
  for (const Block& block : blocks) {
    line += "<cac:AllowanceCharge>" + block.indicator + "<cbc:AllowanceChargeReason>" +
            block.reason + "</cbc:AllowanceChargeReason>" + "<cbc:Amount>" + block.amount +
            "</cbc:Amount></cac:AllowanceCharge>";
  }
  return ubl("Invoice", line + "</cac:InvoiceLine>");
}

// The line item stands directly below the document element, without the transaction element that
// ciiParty() writes out. The body map still has to find it as one row.
std::string ciiLine(const std::vector<Block>& blocks) {
  std::string line = "<ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeSettlement>";
  for (const Block& block : blocks) {
    line += "<ram:SpecifiedTradeAllowanceCharge>" + block.indicator + "<ram:ActualAmount>" +
            block.amount + "</ram:ActualAmount><ram:Reason>" + block.reason +
            "</ram:Reason></ram:SpecifiedTradeAllowanceCharge>";
  }
  return cii(line + "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>");
}

std::string ublFlag(const std::string& text) {
  return "<cbc:ChargeIndicator>" + text + "</cbc:ChargeIndicator>";
}

// Here the text sits one element deeper than in ublFlag(), so the same rule has to be carried by a
// different path in each map.
std::string ciiFlag(const std::string& text) {
  return "<ram:ChargeIndicator><udt:Indicator>" + text + "</udt:Indicator></ram:ChargeIndicator>";
}

// Blocks are numbered 1, 2 and so on and lettered a, b and so on, so the expected amount and
// reason tell which block was taken. With the flags "true" and "false", block 1/a is a charge and
// is passed over, and the columns show 2 and b. Amount and reason must come from the same block.
// Every case runs in both syntaxes.
TEST(Charges, AreNotDiscounts) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;  // indicator texts, "-" for no indicator
    std::string amount;              // the discount columns: amount and reason
    std::string reason;
  };
  // Only "true" and "1", after trimming white space, mark a charge. Anything else, including
  // "TRUE", an empty indicator or none at all, leaves the block an allowance. When only charges
  // are present the columns hold empty text, not a missing value.
  const Case cases[] = {
      {"a charge before the discount", {"true", "false"}, "2", "b"},
      {"a charge after the discount", {"false", "true"}, "1", "a"},
      {"white space around the indicator", {"\n  true \t", "false"}, "2", "b"},
      {"1 is true", {"1", "0"}, "2", "b"},
      {"charges only", {"true", "1"}, "", ""},
      {"an allowance without indicator counts as one", {"-", "true"}, "1", "a"},
      {"only true and 1 are true", {"TRUE", "yes"}, "1", "a"},
      {"an empty indicator", {"", "true"}, "1", "a"},
  };
  for (const Case& c : cases) {
    for (const bool crossIndustry : {false, true}) {
      std::vector<Block> blocks;
      char reason = 'a';
      for (const std::string& flag : c.flags) {
        // "-" leaves the indicator element out altogether, while "" writes the element without
        // text. These are two different inputs with the same expected result.
        const std::string indicator =
            flag == "-" ? "" : (crossIndustry ? ciiFlag(flag) : ublFlag(flag));
        // The size is read before the push, so the first block gets amount 1 and reason a, the
        // second 2 and b.
        blocks.push_back({indicator, std::to_string(blocks.size() + 1), std::string(1, reason++)});
      }
      const auto kind = crossIndustry ? DocumentKind::crossIndustryInvoice : DocumentKind::invoice;
      const auto rows =
          rowsOf(bodyFieldMap(kind), crossIndustry ? ciiLine(blocks) : ublLine(blocks));
      // An assertion and not an expectation, because rows[0] below must not be touched when there
      // is no row.
      ASSERT_EQ(rows.size(), 1U);
      EXPECT_EQ(rows[0].at("Iznos popusta"), c.amount) << c.what << (crossIndustry ? " (CII)" : "");
      EXPECT_EQ(rows[0].at("Razlog popusta"), c.reason)
          << c.what << (crossIndustry ? " (CII)" : "");
    }
  }
}

// In the header the same column comes from the document's total. The charge block has no amount of
// its own, so the 5 can only be the AllowanceTotalAmount, and the charge beside it must not
// suppress it.
TEST(Charges, TheHeaderIsUnchanged) {
  const auto rows = rowsOf(
      headerFieldMap(), ubl("Invoice", "<cac:AllowanceCharge>" + ublFlag("true") +
                                           "</cac:AllowanceCharge><cac:LegalMonetaryTotal>"
                                           "<cbc:AllowanceTotalAmount>5</cbc:AllowanceTotalAmount>"
                                           "</cac:LegalMonetaryTotal>"));
  EXPECT_EQ(rows[0].at("Iznos popusta"), "5");
}

// The role is spliced into the element name: "Supplier" gives cac:AccountingSupplierParty.
std::string ublParty(const std::string& role, const std::string& content) {
  return "<cac:Accounting" + role + "Party><cac:Party>" + content + "</cac:Party></cac:Accounting" +
         role + "Party>";
}

// Takes "Seller" or "Buyer", and writes the full path from the document element down to the party.
std::string ciiParty(const std::string& role, const std::string& content) {
  return "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement><ram:" + role +
         "TradeParty>" + content + "</ram:" + role +
         "TradeParty></ram:ApplicableHeaderTradeAgreement></rsm:SupplyChainTradeTransaction>";
}

// The electronic address only fills in for a company ID that is absent or has no text. Each case
// is run for both parties and in both syntaxes, with the other party left out of the document.
TEST(Oib, FromTheElectronicAddressWhenTheCompanyIdIsEmpty) {
  struct Case {
    const char* what;
    // Three forms: "" writes no legal entity at all, "<empty/>" is this test's own marker for a
    // company ID element without text, and any other value is written as it is, even a single
    // space.
    std::string companyId;                                       // "" for none
    std::vector<std::pair<std::string, std::string>> endpoints;  // (scheme, text)
    std::string oib;
  };
  // The scheme has to be exactly "9934": with "0088" first and "9934" second the result is the
  // second address, while " 9934" with its leading space matches nothing. A company ID of one
  // space counts as filled and is kept, so emptiness means no characters at all.
  const Case cases[] = {
      {"no company ID", "", {{"9934", "12345678901"}}, "12345678901"},
      {"a company ID is never replaced", "HR999", {{"9934", "12345678901"}}, "HR999"},
      {"a company ID of white space is not empty", " ", {{"9934", "1"}}, " "},
      {"an empty company ID", "<empty/>", {{"9934", "12345678901"}}, "12345678901"},
      {"the first address of that scheme", "", {{"0088", "5790000435975"}, {"9934", "2"}}, "2"},
      {"no address of that scheme", "", {{"0088", "5790000435975"}, {" 9934", "3"}}, ""},
      {"no address at all", "", {}, ""},
  };
  for (const Case& c : cases) {
    // Declared as std::string so that the comparisons with "Supplier" below compare text and not
    // pointers.
    for (const std::string role : {"Supplier", "Customer"}) {
      std::string ublContent;
      std::string ciiContent;
      // The addresses are written ahead of the company ID, so "HR999" winning over "12345678901"
      // shows that precedence does not follow document order.
      for (const auto& [scheme, text] : c.endpoints) {
        ublContent += "<cbc:EndpointID schemeID='" + scheme + "'>" + text + "</cbc:EndpointID>";
        ciiContent += "<ram:URIUniversalCommunication><ram:URIID schemeID='" + scheme + "'>" +
                      text + "</ram:URIID></ram:URIUniversalCommunication>";
      }
      if (c.companyId == "<empty/>") {
        ublContent += "<cac:PartyLegalEntity><cbc:CompanyID/></cac:PartyLegalEntity>";
        ciiContent +=
            "<ram:SpecifiedLegalOrganization><ram:ID></ram:ID>"
            "</ram:SpecifiedLegalOrganization>";
      } else if (!c.companyId.empty()) {
        ublContent += "<cac:PartyLegalEntity><cbc:CompanyID>" + c.companyId +
                      "</cbc:CompanyID></cac:PartyLegalEntity>";
        ciiContent += "<ram:SpecifiedLegalOrganization><ram:ID>" + c.companyId +
                      "</ram:ID></ram:SpecifiedLegalOrganization>";
      }
      const std::string label = role == "Supplier" ? "OIB dobavljača" : "OIB kupca";
      const std::string other = role == "Supplier" ? "OIB kupca" : "OIB dobavljača";
      const auto fromUbl = rowsOf(headerFieldMap(), ubl("Invoice", ublParty(role, ublContent)));
      // The cross-industry invoice calls the two roles Seller and Buyer, but the column labels are
      // the same in both syntaxes.
      const auto fromCii =
          rowsOf(headerFieldMap(DocumentKind::crossIndustryInvoice),
                 cii(ciiParty(role == "Supplier" ? "Seller" : "Buyer", ciiContent)));
      for (const auto* rows : {&fromUbl, &fromCii}) {
        const auto& row = rows->at(0);
        // A missing value and an empty one are treated alike here, since the cases only say that
        // no OIB was found.
        const std::string oib = row.at(label) == "<none>" ? "" : row.at(label);
        EXPECT_EQ(oib, c.oib) << c.what << ", " << role << (rows == &fromCii ? " (CII)" : "");
        // Compared without that folding: the absent party must give empty text, and the address of
        // the party that is present must not leak into it.
        EXPECT_EQ(row.at(other), "") << c.what << ": the other party's stays empty";
      }
    }
  }
}

// A date is rewritten only if its format is exactly "102" and its text is exactly eight digits.
// Everything else passes through unchanged, so a malformed date stays visible as the sender wrote
// it.
TEST(CrossIndustryDates, Format102IsWrittenAsUblWritesDates) {
  struct Case {
    // Includes its leading space, so that it can be appended to the element name and an empty
    // string leaves a valid tag.
    std::string format;  // the attribute as written, "" for none
    std::string text;
    std::string written;
  };
  // "20240115" becomes "2024-01-15". Seven or nine digits, a leading space, a letter O in place of
  // a zero, format 203 and the format " 102" with its space each miss one condition and come out
  // as they went in.
  const Case cases[] = {
      {" format='102'", "20240115", "2024-01-15"},
      {" format='102'", "2024011", "2024011"},
      {" format='102'", "202401151", "202401151"},
      {" format='102'", " 20240115", " 20240115"},
      {" format='102'", "2024-01-15", "2024-01-15"},
      {" format='102'", "2024O115", "2024O115"},
      {" format='203'", "202401151230", "202401151230"},
      {" format=' 102'", "20240115", "20240115"},
      {"", "20240115", "20240115"},
  };
  for (const Case& c : cases) {
    // Used for the issue date and the due date. The tax point date is written separately below, as
    // its element is udt:DateString and not udt:DateTimeString, and the rule has to cover both.
    const std::string date =
        "<udt:DateTimeString" + c.format + ">" + c.text + "</udt:DateTimeString>";
    const auto rows = rowsOf(
        headerFieldMap(DocumentKind::crossIndustryInvoice),
        cii("<rsm:ExchangedDocument><ram:IssueDateTime>" + date +
            "</ram:IssueDateTime></rsm:ExchangedDocument><ram:ApplicableHeaderTradeSettlement>"
            "<ram:ApplicableTradeTax><ram:TaxPointDate><udt:DateString" +
            c.format + ">" + c.text +
            "</udt:DateString></ram:TaxPointDate></ram:ApplicableTradeTax>"
            "<ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime>" +
            date +
            "</ram:DueDateDateTime></ram:SpecifiedTradePaymentTerms>"
            "</ram:ApplicableHeaderTradeSettlement>"));
    for (const char* label : {"Datum računa", "Datum porezni", "Datum plaćanja"}) {
      EXPECT_EQ(rows[0].at(label), c.written) << label << " of " << c.text << c.format;
    }
  }
}

// The gross price always offers 10 and H87, and the net price varies. Quantity and unit are taken
// from the same BasisQuantity, never mixed: a net quantity of 3 without a unit gives an empty unit
// and not H87.
TEST(CrossIndustryBaseQuantity, FromTheGrossPriceWhenTheNetPriceHasNone) {
  struct Case {
    const char* what;
    std::string net;  // inside the net price
    std::string quantity;
    std::string unit;
  };
  // The presence of the element on the net price decides, not its content. In the last case it has
  // a unit but no text, so the quantity is missing and the gross price's 10 is not used.
  const Case cases[] = {
      {"on the net price", "<ram:BasisQuantity unitCode='KGM'>2</ram:BasisQuantity>", "2", "KGM"},
      {"on the gross price only", "", "10", "H87"},
      {"on the net price without a unit", "<ram:BasisQuantity>3</ram:BasisQuantity>", "3", ""},
      {"on the net price without text", "<ram:BasisQuantity unitCode='C62'/>", "<none>", "C62"},
  };
  for (const Case& c : cases) {
    const auto rows =
        rowsOf(bodyFieldMap(DocumentKind::crossIndustryInvoice),
               cii("<ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeAgreement>"
                   "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>9</ram:ChargeAmount>"
                   "<ram:BasisQuantity unitCode='H87'>10</ram:BasisQuantity>"
                   "</ram:GrossPriceProductTradePrice><ram:NetPriceProductTradePrice>"
                   "<ram:ChargeAmount>8</ram:ChargeAmount>" +
                   c.net +
                   "</ram:NetPriceProductTradePrice></ram:SpecifiedLineTradeAgreement>"
                   "</ram:IncludedSupplyChainTradeLineItem>"));
    ASSERT_EQ(rows.size(), 1U);
    // 8 is the net amount. The gross price with its 9 comes first in the document and must not be
    // taken, even when it supplies the quantity.
    EXPECT_EQ(rows[0].at("Cijena"), "8") << c.what;
    EXPECT_EQ(rows[0].at("Osnovna količina"), c.quantity) << c.what;
    EXPECT_EQ(rows[0].at("Jedinica mjere u stavci osnovna količina"), c.unit) << c.what;
  }
}

// "cac:Allowance" is only the beginning of the step "cac:AllowanceCharge", so step names have to
// be compared whole. A test that names no step of its path is an error in the map and must stop
// the extraction; if it were ignored, the charge of 1 in this line would be reported as a
// discount.
TEST(StepTests, MustNameAStepOfTheirPath) {
  const xml::Document document = xml::parseText(ublLine({{ublFlag("true"), "1", "a"}}));
  const StepTest test{"cac:Allowance", StepTest::Kind::notFlagged, "cbc:ChargeIndicator", {}};
  const FieldMap map{std::string("cac:InvoiceLine"),
                     {Field("cac:AllowanceCharge/cbc:Amount", "Iznos popusta", test)}};
  EXPECT_THROW(extractRows(map, document), std::runtime_error);
}

}  // namespace
}  // namespace accbridge::parser
