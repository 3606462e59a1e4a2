/*
 * Runs field maps over small XML documents built in code and compares the labelled rows that come
 * out. Most tests wrap a fragment in invoice(), pass it with a map name to rows(), and read the
 * values back by column label. A map without a root gives one row for the whole document, while a
 * map with a root gives one row for each matching element. Further tests cover the step before
 * extraction: telling the kind of document from its root element's namespace and local name, and
 * the maps that belong to each kind.
 */
#include "api/parser/field_extraction.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "api/parser/methods/parse_main.h"
#include "xml/xml_reader.h"

namespace accbridge::parser {
namespace {

// Names are matched by namespace, so these strings must equal the ones the field maps' cac and cbc
// prefixes stand for. With other names bound to the same prefixes nothing is found, as the
// "urn:other" case of the Matching test shows.
constexpr const char* kCac =
    "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
constexpr const char* kCbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";

// An invoice body with the usual prefixes; `prefixes` replaces the namespace
// declarations so that the same content can be bound in other ways.
std::string invoice(const std::string& content,
                    const std::string& prefixes = std::string(" xmlns:cac='") + kCac +
                                                  "' xmlns:cbc='" + kCbc + "'") {
  // `prefixes` is joined straight onto the closing quote of the default namespace, so a
  // replacement has to start with a space. The default namespace also covers unprefixed elements
  // in `content`.
  return "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'" + prefixes +
         ">" + content + "</Invoice>";
}

// The extracted rows as label -> value maps, "<none>" standing for no value.
struct Rows {
  // Kept beside the maps because std::map sorts its keys; this vector alone still holds the column
  // order.
  std::vector<std::string> labels;
  std::vector<std::map<std::string, std::string>> cells;
  std::size_t size() const { return cells.size(); }
  bool empty() const { return cells.empty(); }
};

// Copies labels and values into strings owned by the result, so it can be used after the document
// is gone. rows() depends on this, as the document it passes is a temporary.
Rows rowsOf(const FieldMap& map, const xml::Document& document) {
  const ExtractedRows extracted = extractRows(map, document);
  Rows result{extracted.labels, {}};
  for (const RowValues& values : extracted.rows) {
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < values.size(); ++i) {
      row[extracted.labels[i]] = values[i] ? std::string(*values[i]) : "<none>";
    }
    result.cells.push_back(row);
  }
  return result;
}

Rows rows(const std::string& type, const std::string& xml) {
  return rowsOf(MethodParseEracunBase::get_field_map(type), xml::parseText(xml));
}

// The two subtotals complement each other: the first has a category ID but neither TaxAmount nor
// Percent, the second has both of these but no ID. This shows whether each field is searched
// separately or all are taken from one subtotal.
const std::string kTotals =
    "<cac:TaxTotal><cbc:TaxAmount>25.00</cbc:TaxAmount>"
    "<cac:TaxSubtotal><cbc:TaxableAmount>80.00</cbc:TaxableAmount>"
    "<cac:TaxCategory><cbc:ID>S</cbc:ID></cac:TaxCategory></cac:TaxSubtotal>"
    "<cac:TaxSubtotal><cbc:TaxableAmount>20.00</cbc:TaxableAmount><cbc:TaxAmount>1.00</"
    "cbc:TaxAmount>"
    "<cac:TaxCategory><cbc:Percent>5</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal>"
    "</cac:TaxTotal>";

TEST(FieldMaps, HaveTheirFixedShape) {
  const FieldMap header = MethodParseEracunBase::get_field_map("header");
  const FieldMap body = MethodParseEracunBase::get_field_map("body");
  EXPECT_FALSE(header.root);
  EXPECT_EQ(body.root, "cac:InvoiceLine");
  // The 21 header columns count the shared label "Iznos bez poreza" twice, at 12 and 16.
  // Extraction merges the two, which is why HeaderRow expects 20 labels.
  ASSERT_EQ(columnLabels(header).size(), 21U);
  ASSERT_EQ(columnLabels(body).size(), 16U);
  EXPECT_EQ(columnLabels(header)[12], "Iznos bez poreza");
  EXPECT_EQ(columnLabels(header)[16], "Iznos bez poreza");
  EXPECT_EQ(columnLabels(body)[10], "Šifra artikla (dobavljačeva)");
  try {
    // Map names are compared with case, so "Header" is refused although "header" exists. FAIL()
    // turns a call that returns normally into a test failure.
    MethodParseEracunBase::get_field_map("Header");
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Unsupported type");
  }
}

// One row mixes values from different places: the tax rate 5 and the tax amount 1.00 come from the
// second subtotal, and the invoice number comes from an order reference because that ID stands
// earlier in the document than INV-1.
TEST(HeaderRow, FirstMatchAtAnyDepthEachFieldOnItsOwn) {
  auto header = rows(
      "header", invoice("<cac:OrderReference><cbc:ID>ORDER-1</cbc:ID></cac:OrderReference>"
                        "<cbc:ID>INV-1</cbc:ID><cbc:IssueDate>2025-03-01</cbc:IssueDate>" +
                        kTotals + "<cbc:LineExtensionAmount>100.00</cbc:LineExtensionAmount>"));
  ASSERT_EQ(header.size(), 1U);
  auto values = header.cells[0];
  EXPECT_EQ(values["Broj računa"], "ORDER-1");  // the first cbc:ID of the document
  EXPECT_EQ(values["Datum računa"], "2025-03-01");
  EXPECT_EQ(values["Ukupni iznos poreza"], "25.00");
  EXPECT_EQ(values["Iznos poreza"], "1.00");  // from the first subtotal that has one
  EXPECT_EQ(values["Stopa poreza"], "5");
  EXPECT_EQ(values["Iznos bez poreza"], "");  // no TaxExclusiveAmount: the later field wins
  EXPECT_EQ(values["Datum plaćanja"], "");    // missing element: empty text
  EXPECT_EQ(values["Neto bez poreza i rabata"], "100.00");
  EXPECT_EQ(header.labels.size(), 20U);
  EXPECT_EQ(header.labels[12], "Iznos bez poreza");  // keeps its first position
}

// Together with the test above, this fixes the rule for a shared label: the later column decides
// in both cases, giving 99.00 when its element is present and "" when it is not, with no fallback
// to the earlier column.
TEST(HeaderRow, SharedLabelTakesTheTaxExclusiveAmount) {
  auto header =
      rows("header", invoice(kTotals + "<cbc:TaxExclusiveAmount>99.00</cbc:TaxExclusiveAmount>"));
  EXPECT_EQ(header.cells[0]["Iznos bez poreza"], "99.00");
}

// The search covers what lies below the document element. Here the root itself is a cbc:ID holding
// 1, and the field still comes out empty.
TEST(HeaderRow, TheDocumentElementIsNeverACandidate) {
  auto header = rows("header", std::string("<cbc:ID xmlns:cbc='") + kCbc + "'>1</cbc:ID>");
  EXPECT_EQ(header.cells[0]["Broj računa"], "");
}

// The first three documents say the same thing with the usual prefixes, with a and b, and with
// default namespaces, and must give equal results. The last three keep the look but change the
// namespace, drop it, or change the letter case, and must give nothing.
TEST(Matching, OnlyNamespaceNamesDecide) {
  const std::string content =
      "<cbc:ID>7</cbc:ID><cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine>";
  struct Case {
    std::string xml;
    std::string id;
    std::size_t lines;
  };
  const Case cases[] = {
      {invoice(content), "7", 1},
      {invoice("<b:ID>7</b:ID><a:InvoiceLine><b:ID>1</b:ID></a:InvoiceLine>",
               std::string(" xmlns:a='") + kCac + "' xmlns:b='" + kCbc + "'"),
       "7", 1},
      {std::string("<Invoice xmlns='") + kCbc + "'><ID>7</ID><InvoiceLine xmlns='" + kCac +
           "'><ID xmlns='" + kCbc + "'>1</ID></InvoiceLine></Invoice>",
       "7", 1},
      {invoice(content, " xmlns:cac='urn:other:cac' xmlns:cbc='urn:other:cbc'"), "", 0},
      {"<Invoice><ID>7</ID><InvoiceLine><ID>1</ID></InvoiceLine></Invoice>", "", 0},
      {invoice("<cbc:id>7</cbc:id><cac:invoiceLine/>"), "", 0},
  };
  for (const Case& c : cases) {
    // Reading cells[0] is possible even where nothing matches, since the header map still gives
    // its one row with empty values.
    EXPECT_EQ(rows("header", c.xml).cells[0]["Broj računa"], c.id) << c.xml;
    auto body = rows("body", c.xml);
    // Stops the test on a wrong count, so that the next line does not index into an empty vector.
    ASSERT_EQ(body.size(), c.lines) << c.xml;
    if (c.lines == 1) EXPECT_EQ(body.cells[0]["Redni broj stavke"], "1");
  }
}

// A line inside another line gets a row of its own, placed after the line that holds it: outer,
// 1.1, 1.2, then 2. Within a row, paths start at the line's children, unlike the header's search
// at any depth, so the outer line does not borrow the ID 1.1.
TEST(BodyRows, NestedLinesGiveRowsInDocumentOrderFromTheirOwnChildren) {
  auto body = rows(
      "body", invoice("<cac:InvoiceLine>"
                      "<cac:Item><cbc:Name>outer</cbc:Name></cac:Item>"
                      "<cac:SubInvoiceLine><cac:InvoiceLine><cbc:ID>1.1</cbc:ID></cac:InvoiceLine>"
                      "</cac:SubInvoiceLine>"
                      "<cac:InvoiceLine><cbc:ID>1.2</cbc:ID></cac:InvoiceLine>"
                      "</cac:InvoiceLine>"
                      "<cac:InvoiceLine><cbc:ID>2</cbc:ID></cac:InvoiceLine>"));
  ASSERT_EQ(body.size(), 4U);
  EXPECT_EQ(body.cells[0]["Redni broj stavke"], "");  // its IDs are not its children
  EXPECT_EQ(body.cells[0]["Naziv"], "outer");
  EXPECT_EQ(body.cells[1]["Redni broj stavke"], "1.1");
  EXPECT_EQ(body.cells[2]["Redni broj stavke"], "1.2");
  EXPECT_EQ(body.cells[3]["Redni broj stavke"], "2");
}

// A row can combine two allowance blocks. The reason and the 10 percent come from the first, which
// has no amounts, so 5.00 and 50.00 come from the second, whose own reason "Drugi" is passed over.
TEST(BodyRows, AllowanceFieldsComeFromTheFirstBlockHoldingEach) {
  auto body = rows(
      "body",
      invoice("<cac:InvoiceLine><cbc:ID>1</cbc:ID>"
              "<cac:AllowanceCharge><cbc:AllowanceChargeReason>Rabat</cbc:AllowanceChargeReason>"
              "<cbc:MultiplierFactorNumeric>10</cbc:MultiplierFactorNumeric></cac:AllowanceCharge>"
              "<cac:AllowanceCharge><cbc:AllowanceChargeReason>Drugi</cbc:AllowanceChargeReason>"
              "<cbc:Amount currencyID='EUR'>5.00</cbc:Amount><cbc:BaseAmount>50.00</cbc:BaseAmount>"
              "</cac:AllowanceCharge></cac:InvoiceLine>"));
  auto values = body.cells[0];
  EXPECT_EQ(values["Razlog popusta"], "Rabat");
  EXPECT_EQ(values["Postotak"], "10");
  EXPECT_EQ(values["Iznos popusta"], "5.00");
  EXPECT_EQ(values["Osnovica za izračun"], "50.00");
}

// Text is taken as the XML parser delivers it, without trimming, so "  1 " keeps its spaces. CDATA
// and references are resolved. A line break written as &#13;&#10; stays CR LF, while a literal CR
// LF in the source becomes a single LF, as XML requires.
TEST(BodyRows, AttributesAndTextRules) {
  auto body = rows(
      "body",
      invoice("<cac:InvoiceLine xmlns:x='urn:x'>"
              "<cbc:ID>  1 </cbc:ID>"
              "<cbc:InvoicedQuantity unitCode='H87'>3</cbc:InvoicedQuantity>"
              "<cbc:LineExtensionAmount/>"
              "<cac:Item><cbc:Description><![CDATA[a;b \"c\"]]>&#13;&#10;x&amp;y</cbc:Description>"
              "<cbc:Name>Šećer &amp; čaj\r\nđak</cbc:Name>"
              "<cac:SellersItemIdentification><cbc:ID><x:Wrapped>9</x:Wrapped></cbc:ID>"
              "</cac:SellersItemIdentification></cac:Item>"
              "<cac:Price><cbc:PriceAmount>2.50</cbc:PriceAmount>"
              "<cbc:BaseQuantity x:unitCode='KGM'>1</cbc:BaseQuantity></cac:Price>"
              "</cac:InvoiceLine>"));
  auto values = body.cells[0];
  EXPECT_EQ(values["Redni broj stavke"], "  1 ");
  EXPECT_EQ(values["Jedinica mjere u stavci količina"], "H87");
  EXPECT_EQ(values["Ukupan iznos stavke računa uključujući popust, ali bez poreza"], "<none>");
  EXPECT_EQ(values["Opis stavke"], "a;b \"c\"\r\nx&y");
  EXPECT_EQ(values["Naziv"], "Šećer & čaj\nđak");
  EXPECT_EQ(values["Šifra artikla (dobavljačeva)"], "<none>");  // starts with a child
  EXPECT_EQ(values["Osnovna količina"], "1");
  // An unprefixed attribute name means an attribute in no namespace, so x:unitCode='KGM' does not
  // count even though its local name matches.
  EXPECT_EQ(values["Jedinica mjere u stavci osnovna količina"], "");  // only x:unitCode
  EXPECT_EQ(values["Porezna stopa"], "");
}

// In a path the last @ separates the element path from the attribute: "cac:A/cbc:B@at" reads
// attribute at, while "cac:A@x@a" looks for attribute a on an element path that cannot match and
// gives an empty value.
TEST(CustomMaps, AttributeIsNamedAfterTheLastAtAndUnknownPrefixesFail) {
  const xml::Document document =
      xml::parseText(invoice("<cac:A><cbc:B at='1' a='2'>t</cbc:B></cac:A>"));
  const FieldMap map{std::nullopt,
                     {{"cac:A/cbc:B@at", "at"}, {"cac:A/cbc:B", "text"}, {"cac:A@x@a", "none"}}};
  auto values = rowsOf(map, document).cells[0];
  EXPECT_EQ(values["at"], "1");
  EXPECT_EQ(values["text"], "t");
  EXPECT_EQ(values["none"], "");  // element path "cac:A@x" matches nothing

  // An unknown prefix is an error, not an empty result. The next check shows that a root name
  // without a prefix is refused as well, even when the map has no columns.
  EXPECT_THROW(extractRows(FieldMap{std::nullopt, {{"foo:A", "a"}}}, document), std::runtime_error);
  EXPECT_THROW(extractRows(FieldMap{std::string("B"), {}}, document), std::runtime_error);
}

constexpr const char* kExt =
    "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";

// An extension block as national e-invoices carry it: its own tax breakdown
// with cbc:ID, amounts and even a line-like element, before the document's own
// elements.
std::string extensions(const std::string& content) {
  // Declares the ext prefix on the block itself, because invoice() by default binds only cac and
  // cbc. The block can therefore be placed at any depth.
  return std::string("<ext:UBLExtensions xmlns:ext='") + kExt +
         "'><ext:UBLExtension><ext:ExtensionContent>" + content +
         "</ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>";
}

// Uses cac and cbc without declaring them, so it has to stand inside invoice(). Its values differ
// from those of the surrounding documents: an ID of S, 12000.00 or a line X in the result would
// show that the extension had been searched.
const std::string kNationalBreakdown =
    "<hr:Data xmlns:hr='urn:national'><cbc:TaxAmount>1</cbc:TaxAmount>"
    "<hr:Category><cbc:ID>S</cbc:ID></hr:Category>"
    "<cbc:TaxExclusiveAmount>12000.00</cbc:TaxExclusiveAmount>"
    "<cac:InvoiceLine><cbc:ID>X</cbc:ID></cac:InvoiceLine></hr:Data>";

// The skipping depends on the full name, namespace included, and takes in the whole subtree. In
// the first case S and 12000.00 come first in the document, yet 15-1-1 and 10000.00 are returned.
// In the last case an element with the same local name in urn:other is searched as usual and gives
// "in".
TEST(Extensions, AreNeverSearchedAtAnyDepth) {
  struct Case {
    std::string what;
    std::string xml;
    std::string id;
    std::string taxExclusive;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"before the document's own elements",
       invoice(extensions(kNationalBreakdown) +
               "<cbc:ID>15-1-1</cbc:ID><cbc:TaxExclusiveAmount>10000.00</cbc:TaxExclusiveAmount>"
               "<cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine>"),
       "15-1-1",
       "10000.00",
       {"1"}},
      {"the only place that holds the values", invoice(extensions(kNationalBreakdown)), "", "", {}},
      {"deep inside a line, with a line inside it",
       invoice("<cbc:ID>7</cbc:ID><cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item>" +
               extensions(kNationalBreakdown) + "</cac:Item></cac:InvoiceLine>"),
       "7",
       "",
       {"1"}},
      {"a signature block",
       invoice(extensions("<sig:UBLDocumentSignatures xmlns:sig='sig' xmlns:sac='sac'>"
                          "<sac:SignatureInformation><cbc:ID>urn:signature:1</cbc:ID>"
                          "</sac:SignatureInformation></sig:UBLDocumentSignatures>") +
               "<cbc:ID>INV-9</cbc:ID>"),
       "INV-9",
       "",
       {}},
      {"an element of that name in another namespace is searched",
       invoice("<x:UBLExtensions xmlns:x='urn:other'><cbc:ID>in</cbc:ID></x:UBLExtensions>"
               "<cbc:ID>out</cbc:ID>"),
       "in",
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto header = rows("header", c.xml);
    EXPECT_EQ(header.cells[0]["Broj računa"], c.id);
    EXPECT_EQ(header.cells[0]["Iznos bez poreza"], c.taxExclusive);
    auto body = rows("body", c.xml);
    // The count comes first because it also catches a line found inside an extension, and it keeps
    // the index below within the rows.
    ASSERT_EQ(body.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(body.cells[i]["Redni broj stavke"], c.lines[i]);
    }
  }
}

// Namespace and local name have to agree as a pair. Two names that are each valid, such as the
// Invoice-2 namespace with CreditNote, give no kind.
TEST(DocumentKinds, OnlyTheDocumentElementInItsOwnNamespaceCounts) {
  const std::string schema = "urn:oasis:names:specification:ubl:schema:xsd:";
  const std::string cii = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
  EXPECT_EQ(documentKind(schema + "CreditNote-2", "CreditNote"), DocumentKind::creditNote);
  EXPECT_EQ(documentKind(schema + "DebitNote-2", "DebitNote"), DocumentKind::debitNote);
  EXPECT_EQ(documentKind(schema + "Invoice-2", "Invoice"), DocumentKind::invoice);
  EXPECT_EQ(documentKind(cii, "CrossIndustryInvoice"), DocumentKind::crossIndustryInvoice);
  EXPECT_EQ(documentKind(schema + "Invoice-2", "CreditNote"), std::nullopt);
  EXPECT_EQ(documentKind(schema + "DebitNote-2", "CreditNote"), std::nullopt);
  EXPECT_EQ(documentKind("", "CreditNote"), std::nullopt);
  EXPECT_EQ(documentKind(schema + "CreditNote-2", "creditnote"), std::nullopt);
  EXPECT_EQ(documentKind(schema + "Order-2", "Order"), std::nullopt);
  // Freight and self-billed invoices are invoices; a self-billed credit note
  // has a credit note's lines.
  EXPECT_EQ(documentKind(schema + "FreightInvoice-2", "FreightInvoice"), DocumentKind::invoice);
  EXPECT_EQ(documentKind(schema + "SelfBilledInvoice-2", "SelfBilledInvoice"),
            DocumentKind::invoice);
  EXPECT_EQ(documentKind(schema + "SelfBilledCreditNote-2", "SelfBilledCreditNote"),
            DocumentKind::creditNote);
  EXPECT_EQ(documentKind(schema + "Invoice-2", "FreightInvoice"), std::nullopt);
  // Any version of the cross-industry invoice is read with its maps.
  EXPECT_EQ(documentKind(cii + ":x", "CrossIndustryInvoice"), DocumentKind::crossIndustryInvoice);
  // The cross-industry namespace may have something after it, but it must stand at the very start
  // of the string.
  EXPECT_EQ(documentKind("urn:example:" + cii, "CrossIndustryInvoice"), std::nullopt);
}

// documentElement() answers two questions: whether the name is a known document at all, and
// whether it has a kind with field maps. An order is a document with an empty kind, while a mere
// part such as ExchangedDocument gives no result.
TEST(DocumentKinds, EveryUblOrCrossIndustryDocumentIsADocumentOnlyInvoicesHaveAKind) {
  const std::string schema = "urn:oasis:names:specification:ubl:schema:xsd:";
  const std::string cefact = "urn:un:unece:uncefact:data:standard:";
  struct Case {
    std::string namespaceName;
    std::string localName;
    bool document;
  };
  // For UBL the namespace must end in exactly the local name and "-2", so both "Orders" and
  // "Order-2x" fail. For the other family the end of the namespace is not compared with the
  // element, as "X" is accepted with CrossIndustryDespatchAdvice.
  const Case others[] = {
      {schema + "Order-2", "Order", true},
      {schema + "ApplicationResponse-2", "ApplicationResponse", true},
      {schema + "Catalogue-2", "Catalogue", true},
      {cefact + "CrossIndustryOrder:100", "CrossIndustryOrder", true},
      {cefact + "X", "CrossIndustryDespatchAdvice", true},
      {schema + "Order-2", "Orders", false},
      {schema + "Order-2x", "Order", false},
      {schema + "CommonBasicComponents-2", "ID", false},
      {cefact + "CrossIndustryInvoice:100", "ExchangedDocument", false},
      {"urn:example:order", "Order", false},
      {"", "CrossIndustryOrder", false},
  };
  for (const Case& c : others) {
    const auto element = documentElement(c.namespaceName, c.localName);
    EXPECT_EQ(element.has_value(), c.document) << c.localName << " in " << c.namespaceName;
    // The kind can be read only when an element was returned, so the rows expecting no document
    // skip this check.
    if (element) EXPECT_EQ(element->kind, std::nullopt) << c.localName;
  }

  const FieldMap credit = bodyFieldMap(DocumentKind::creditNote);
  const FieldMap debit = bodyFieldMap(DocumentKind::debitNote);
  EXPECT_EQ(credit.root, "cac:CreditNoteLine");
  EXPECT_EQ(debit.root, "cac:DebitNoteLine");
  // The kinds differ in their root and paths but must keep the labels and their order, so that the
  // columns do not depend on the kind of document read.
  EXPECT_EQ(columnLabels(credit), columnLabels(bodyFieldMap()));
  EXPECT_EQ(columnLabels(debit), columnLabels(bodyFieldMap()));
  // Every syntax gives the caller the same columns.
  for (const auto kind :
       {DocumentKind::creditNote, DocumentKind::debitNote, DocumentKind::crossIndustryInvoice}) {
    EXPECT_EQ(columnLabels(headerFieldMap(kind)), columnLabels(headerFieldMap()));
    EXPECT_EQ(columnLabels(bodyFieldMap(kind)), columnLabels(bodyFieldMap()));
  }
  EXPECT_EQ(bodyFieldMap(DocumentKind::crossIndustryInvoice).root,
            "ram:IncludedSupplyChainTradeLineItem");
}

// The credit note holds decoys: an InvoicedQuantity of 9 in unit X beside the CreditedQuantity of
// -2, and an invoice line beside the credit note line. Only the credit note's own elements may be
// read, and the minus sign stays in the text.
TEST(BodyRows, CreditNoteLinesWithTheirQuantity) {
  const xml::Document document = xml::parseText(
      std::string("<CreditNote xmlns='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2' "
                  "xmlns:cac='") +
      kCac + "' xmlns:cbc='" + kCbc +
      "'><cac:CreditNoteLine><cbc:ID>1</cbc:ID>"
      "<cbc:CreditedQuantity unitCode='H87'>-2</cbc:CreditedQuantity>"
      "<cbc:InvoicedQuantity unitCode='X'>9</cbc:InvoicedQuantity></cac:CreditNoteLine>"
      "<cac:InvoiceLine><cbc:ID>not a line here</cbc:ID></cac:InvoiceLine></CreditNote>");
  auto body = rowsOf(bodyFieldMap(DocumentKind::creditNote), document);
  ASSERT_EQ(body.size(), 1U);
  EXPECT_EQ(body.cells[0]["Redni broj stavke"], "1");
  EXPECT_EQ(body.cells[0]["Količina (broj stvari ili usluga)"], "-2");
  EXPECT_EQ(body.cells[0]["Jedinica mjere u stavci količina"], "H87");
}

// Unlike the header map, a map with a root may give no rows at all. A document without lines is
// not an error.
TEST(BodyRows, DocumentWithoutLinesGivesNoRows) {
  EXPECT_TRUE(rows("body", invoice("<cbc:ID>1</cbc:ID>")).empty());
}

}  // namespace
}  // namespace accbridge::parser
