#include <gtest/gtest.h>

#include <string>

#include "api/parser/checks/location.h"
#include "xml/xml_reader.h"

namespace accbridge::parser::checks {
namespace {

// The path of the element of that local name, the n-th in document order.
std::string pathOf(const xml::Document& document, const std::string& local, int nth = 1) {
  for (std::uint32_t i = 0; i < document.elementCount(); ++i) {
    const xml::Element element(document, i);
    if (element.localName() == local && --nth == 0) return locationOf(document, element);
  }
  return "not found";
}

constexpr const char* kInvoice =
    "<Invoice xmlns='urn:i' xmlns:cac='urn:a' xmlns:cbc='urn:b' xmlns:x='urn:a'>"
    "<cbc:ID>1</cbc:ID>"
    "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item><cbc:Name>A</cbc:Name></cac:Item>"
    "</cac:InvoiceLine>"
    "<cbc:Note>between</cbc:Note>"
    "<x:InvoiceLine><cbc:ID>2</cbc:ID><cac:Item/><cac:Item/></x:InvoiceLine>"
    "<InvoiceLine><ID/></InvoiceLine>"
    "</Invoice>";

TEST(CheckLocation, WritesTheDocumentsPrefixesAndPositionsAmongSameNames) {
  const xml::Document document = xml::parseText(kInvoice);
  EXPECT_EQ(pathOf(document, "Invoice"), "/Invoice");
  EXPECT_EQ(pathOf(document, "ID", 1), "/Invoice/cbc:ID");
  EXPECT_EQ(pathOf(document, "Name"), "/Invoice/cac:InvoiceLine[1]/cac:Item/cbc:Name");
  // Counted by namespace and local name, whatever the prefix: the second
  // line is written with another prefix of the same namespace, and a line in
  // the default namespace is another name altogether.
  EXPECT_EQ(pathOf(document, "ID", 3), "/Invoice/x:InvoiceLine[2]/cbc:ID");
  EXPECT_EQ(pathOf(document, "Item", 3), "/Invoice/x:InvoiceLine[2]/cac:Item[2]");
  EXPECT_EQ(pathOf(document, "ID", 4), "/Invoice/InvoiceLine/ID");
  EXPECT_EQ(pathOf(document, "Note"), "/Invoice/cbc:Note");
}

// A parent of a few children and one of many are stepped through the same
// way: the many are placed once per document, the few looked at again.
TEST(CheckLocation, CountsPositionsAmongFewAndManyChildren) {
  for (const int lines : {3, 200}) {
    std::string text = "<Invoice><ID/>";
    for (int i = 0; i < lines; ++i) text += "<Line><Item/><Note/><Item/></Line><Note/>";
    text += "<Total/></Invoice>";
    const xml::Document document = xml::parseText(text);
    const struct {
      const char* local;
      int nth;
      std::string path;
    } cases[] = {
        {"ID", 1, "/Invoice/ID"},
        {"Total", 1, "/Invoice/Total"},
        {"Line", 1, "/Invoice/Line[1]"},
        {"Note", 2, "/Invoice/Note[1]"},
        {"Item", 4, "/Invoice/Line[2]/Item[2]"},
        {"Note", 2 * lines, "/Invoice/Note[" + std::to_string(lines) + "]"},
        {"Item", 2 * lines - 1, "/Invoice/Line[" + std::to_string(lines) + "]/Item[1]"},
    };
    Locations locations(document);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(lines) + " lines, " + c.local + " " + std::to_string(c.nth));
      EXPECT_EQ(pathOf(document, c.local, c.nth), c.path);
      // One Locations object for every path, as a document's faults have.
      int nth = c.nth;
      for (std::uint32_t i = 0; i < document.elementCount(); ++i) {
        const xml::Element element(document, i);
        if (element.localName() == c.local && --nth == 0) {
          EXPECT_EQ(locations.of(element), c.path);
        }
      }
    }
  }
}

TEST(CheckLocation, NamesAnAttributeAfterItsElement) {
  const xml::Document document = xml::parseText(kInvoice);
  const xml::Element id(document, 1);
  EXPECT_EQ(locationOfAttribute(document, id, "schemeID"), "/Invoice/cbc:ID/@schemeID");
}

// Deep nesting costs no recursion.
TEST(CheckLocation, WalksDeepDocuments) {
  std::string text;
  constexpr int kDepth = 20000;
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  for (int i = 0; i < kDepth; ++i) text += "</a>";
  const xml::Document document = xml::parseText(text);
  const std::string path = locationOf(document, xml::Element(document, kDepth - 1));
  EXPECT_EQ(path.size(), static_cast<std::size_t>(kDepth) * 2);
}

}  // namespace
}  // namespace accbridge::parser::checks
