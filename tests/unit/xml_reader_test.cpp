#include "xml/xml_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace accbridge::xml {
namespace {

std::vector<Element> childrenOf(const Element& element) {
  return {element.children().begin(), element.children().end()};
}

std::optional<std::string> textOf(const Element& element) {
  const auto text = element.text();
  return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("accbridge-xml-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir_;
};

TEST(XmlTree, NamesAttributesAndChildrenInDocumentOrder) {
  const Document document = parseText(
      "<r:root xmlns:r='urn:r' xmlns='urn:default' xmlns:o='urn:other' id='7' o:id='8'>"
      "<first plain='p'/><r:second><o:deep/></r:second><none xmlns=''/></r:root>");
  const Element root = document.root();
  EXPECT_EQ(root.namespaceName(), "urn:r");
  EXPECT_EQ(root.localName(), "root");
  ASSERT_EQ(root.attributes().size(), 2U);
  EXPECT_EQ(root.attributes()[1].namespaceName, "urn:other");
  EXPECT_EQ(root.attribute("id"), "7");  // the plain attribute, not o:id

  const auto children = childrenOf(root);
  ASSERT_EQ(children.size(), 3U);
  EXPECT_EQ(children[0].namespaceName(), "urn:default");
  EXPECT_EQ(children[0].attribute("plain"), "p");
  EXPECT_EQ(children[1].localName(), "second");
  EXPECT_EQ(children[2].namespaceName(), "");
  EXPECT_EQ(children[2].localName(), "none");

  std::vector<std::string> descendants;
  for (const Element element : root.descendants()) {
    descendants.emplace_back(element.localName());
  }
  EXPECT_EQ(descendants, (std::vector<std::string>{"first", "second", "deep", "none"}));
  EXPECT_TRUE(childrenOf(children[1])[0].descendants().empty());
}

TEST(XmlTree, TextIsTheCharacterDataBeforeTheFirstChildElement) {
  struct Case {
    const char* content;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"  padded \t", "  padded \t"},
      {"", std::nullopt},
      {"<child/>after", std::nullopt},
      {"  <child/>", "  "},
      {"before<child/>after", "before"},
      {"a<!-- note -->b<child/>c", "ab"},
      {"<![CDATA[<raw> & ;]]>", "<raw> & ;"},
      {"x<![CDATA[]]>y", "xy"},
      {"&lt;&amp;&gt;&quot;&apos;", "<&>\"'"},
      {"&#x10D;&#263;&#x161;", "čćš"},
      {"Šifra artikla đž", "Šifra artikla đž"},
      {"one\r\ntwo\rthree", "one\ntwo\nthree"},
      {"kept&#13;&#10;as is", "kept\r\nas is"},
      {"semi;colon \"quoted\"", "semi;colon \"quoted\""},
      {"&ent; and &ent;", "entity value and entity value"},
  };
  for (const Case& c : cases) {
    const std::string xml =
        std::string("<!DOCTYPE e [<!ENTITY ent 'entity value'>]><e>") + c.content + "</e>";
    EXPECT_EQ(textOf(parseText(xml).root()), c.text) << c.content;
  }
}

TEST(XmlTree, AttributeValuesAreResolved) {
  const Document document = parseText(
      "<!DOCTYPE e [<!ENTITY unit 'H87'>]><e code='&unit;' mark='&#x10D;&amp;' sp='a&#10;b'/>");
  EXPECT_EQ(document.root().attribute("code"), "H87");
  EXPECT_EQ(document.root().attribute("mark"), "č&");
  EXPECT_EQ(document.root().attribute("sp"), "a\nb");
  EXPECT_EQ(document.root().attribute("absent"), std::nullopt);
}

TEST(XmlTree, DeclaredEncodingsAreHonoured) {
  const std::string utf16le("\xFF\xFE<\0e\0>\0\x0D\x01<\0/\0e\0>\0", 18);
  EXPECT_EQ(textOf(parseText(utf16le).root()), "č");
  EXPECT_EQ(
      textOf(parseText("<?xml version='1.0' encoding='windows-1250'?><e>\xE8\x8A</e>").root()),
      "čŠ");
  EXPECT_EQ(textOf(parseText("<?xml version='1.0' encoding='ISO-8859-2'?><e>\xE6\xB9</e>").root()),
            "ćš");
  EXPECT_EQ(textOf(parseText("<?xml version='1.0' encoding='ISO-8859-1'?><e>\xE9</e>").root()),
            "é");
  EXPECT_THROW(parseText("<?xml version='1.0' encoding='no-such-charset'?><e/>"), NotWellFormed);
}

TEST(XmlTree, DeepNestingNeedsNoStack) {
  constexpr int kDepth = 200000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<a>";
  xml += "leaf";
  for (int i = 0; i < kDepth; ++i) xml += "</a>";
  const Document document = parseText(xml);
  EXPECT_EQ(document.elementCount(), static_cast<std::size_t>(kDepth));
  std::optional<std::string> deepest;
  for (const Element element : document.root().descendants()) deepest = textOf(element);
  EXPECT_EQ(deepest, "leaf");
}

TEST(XmlRead, MalformedDocumentsAreToldApart) {
  const char* cases[] = {
      "",
      "   ",
      "<a>",
      "<a></b>",
      "<a/><b/>",
      "text only",
      "<a>&undeclared;</a>",
      "<p:a/>",
      "<a xmlns:p='urn:x'><p:b></p:b><q:c/></a>",
      "\xEF\xBB\xBF<a>\xC3</a>",
  };
  for (const char* xml : cases) {
    EXPECT_THROW(parseText(xml), NotWellFormed) << xml;
  }
}

TEST_F(TempFolder, MissingFileNotWellFormedAndOtherFailuresAreDistinct) {
  EXPECT_THROW(readFile(dir_ / "absent.xml"), FileNotFound);
  EXPECT_THROW(readFile(write("plain.txt", "x") / "below.xml"), FileNotFound);
  EXPECT_THROW(readFile(write("empty.xml", "")), NotWellFormed);
  try {
    readFile(dir_);
    FAIL() << "a folder was read";
  } catch (const FileNotFound&) {
    FAIL() << "a folder counts as missing";
  } catch (const NotWellFormed&) {
    FAIL() << "a folder counts as malformed";
  } catch (const ReadError& error) {
    EXPECT_NE(std::string(error.what()).find(dir_.string()), std::string::npos);
  }
}

TEST_F(TempFolder, ReadsBeyondOneChunk) {
  std::string xml = "<a>";
  const std::string word = "čćžšđ";
  while (xml.size() < 300000) xml += word;
  xml += "<b/></a>";
  const Document document = readFile(write("big.xml", xml));
  EXPECT_EQ(textOf(document.root()), xml.substr(3, xml.size() - 3 - 8));
}

// A hostile document must not make the reader open another file, reach the
// network or exhaust memory; each of these is refused as not readable.
TEST_F(TempFolder, HostileDocumentsAreRefusedWithoutLeaking) {
  const auto secret = write("secret.txt", "TOP-SECRET-CONTENT");
  const std::string secretUri = "file://" + secret.string();
  const std::string dtd = write("outer.dtd", "<!ENTITY leak 'TOP-SECRET-CONTENT'>").string();
  std::string laughs = "<!DOCTYPE l [<!ENTITY l0 'lol'>";
  for (int i = 1; i <= 12; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " '";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "'>";
  }
  laughs += "]><l>&l12;</l>";
  const std::string cases[] = {
      "<!DOCTYPE a [<!ENTITY x SYSTEM '" + secretUri + "'>]><a>&x;</a>",
      "<!DOCTYPE a [<!ENTITY x SYSTEM '" + secret.string() + "'>]><a>&x;</a>",
      "<!DOCTYPE a [<!ENTITY x SYSTEM 'http://127.0.0.1:9/x'>]><a>&x;</a>",
      "<!DOCTYPE a SYSTEM '" + dtd + "'><a>&leak;</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM '" + dtd + "'> %p;]><a>&leak;</a>",
      laughs,
  };
  for (const std::string& xml : cases) {
    try {
      readFile(write("hostile.xml", xml));
      ADD_FAILURE() << "read: " << xml.substr(0, 80);
    } catch (const NotWellFormed& error) {
      EXPECT_EQ(std::string(error.what()).find("TOP-SECRET"), std::string::npos);
    }
  }
}

// A reader used for many documents starts each one afresh: nothing of an
// earlier document or of an earlier failure carries over, and its safety
// settings hold for every document, not only the first.
TEST(XmlReader, EachDocumentStartsAfresh) {
  Reader reader;
  const Document& first = reader.parseText("<a xmlns='urn:first'><only-here>1</only-here></a>");
  EXPECT_TRUE(first.findName("only-here"));
  EXPECT_THROW(reader.parseText("<a><b></a>"), NotWellFormed);
  EXPECT_THROW(
      reader.parseText("<!DOCTYPE a [<!ENTITY x SYSTEM 'file:///etc/hostname'>]><a>&x;</a>"),
      NotWellFormed);
  const Document& next = reader.parseText("<n:b xmlns:n='urn:next'>text</n:b>");
  // The names of earlier documents stay interned for the run; the elements,
  // attributes and texts are this document's alone.
  EXPECT_EQ(next.root().localName(), "b");
  EXPECT_EQ(next.root().namespaceName(), "urn:next");
  EXPECT_EQ(textOf(next.root()), "text");
  EXPECT_EQ(next.elementCount(), 1U);
}

TEST(XmlRead, UnloadedExternalSubsetChangesNothingElse) {
  // The external DTD is never fetched; a document that needs nothing from it
  // reads normally.
  const Document document =
      parseText("<!DOCTYPE a SYSTEM 'http://127.0.0.1:9/a.dtd'><a>&amp;text</a>");
  EXPECT_EQ(textOf(document.root()), "&text");
}

TEST(XmlReader, NamesKeptForARunKeepTheirMeaning) {
  Reader reader;
  std::string many = "<r>";
  for (int i = 0; i < 70000; ++i) many += "<e" + std::to_string(i) + "/>";
  many += "</r>";
  // Enough names to make the reader start its table afresh before the next
  // document; ids from before must not leak into it.
  EXPECT_EQ(reader.parseText(many).elementCount(), 70001U);
  const Document& after = reader.parseText("<e5 xmlns='urn:x'><e7>t</e7></e5>");
  EXPECT_EQ(after.root().localName(), "e5");
  EXPECT_EQ(after.root().namespaceName(), "urn:x");
  const Element child = *after.root().children().begin();
  EXPECT_EQ(child.localName(), "e7");
  EXPECT_EQ(textOf(child), "t");
  const Document& again = reader.parseText("<e7/>");
  EXPECT_EQ(again.root().localName(), "e7");
  EXPECT_EQ(again.root().namespaceName(), "");
}

}  // namespace
}  // namespace accbridge::xml
