#pragma once

// What the Croatian rules read, and how they read it.
//
// The Croatian rules are written over UBL elements directly (there is no
// second syntax to bind them to), so they read the tree through the
// interned names, a path at a time, the way the Tax Administration's rule
// file spells each test: a text cast to a date or a decimal, an OIB check
// digit, the 30/10 limit of a number. Where that file would stop on two
// elements where one is expected, the first is read; where it would stop on
// a value that is no date or no number, the rule breaks, naming the value.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/parser/checks/names.h"
#include "api/parser/checks/pattern.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// Whether the Croatian rules apply to a UBL invoice or credit note: its
// customization identifier (BT-24, a cbc:CustomizationID of the document
// element) names the Croatian CIUS, or its seller's country (BT-40) is
// `HR`, as written.
bool croatianRulesApply(const DocumentNames& names, const xml::Element& root);

// Facts of the whole document that the invoice's rules ask about, gathered
// in one pass when the invoice's rules run.
struct CroatianDocumentFacts {
  // A VAT category code (normalize-space of its cbc:ID) found on an item's
  // category, an allowance's (indicator written `false`) or a charge's
  // (`true`) category, anywhere in the document.
  struct Categories {
    bool onItem = false;
    bool onAllowance = false;
    bool onCharge = false;
  };
  Categories standard, zero, exempt, reverseCharge;
  // A buyer's VAT identifier: a cbc:CompanyID of a party tax scheme of the
  // VAT scheme below any buyer.
  bool buyerVatId = false;
  // An invoice line's item or a charge whose category names a Croatian
  // category that stays out of the tax base (HR:POVNAK, HR:PP, HR:PPMV,
  // HR:N).
  bool outOfTaxBase = false;
  // The Croatian extension's blocks, below any ext:UBLExtensions, in
  // document order.
  std::vector<xml::Element> hrTaxTotals;
  std::vector<xml::Element> hrMonetaryTotals;
};

CroatianDocumentFacts croatianDocumentFacts(const xml::Document& document,
                                            const DocumentNames& names, const xml::Element& root);

// The Croatian extension's data blocks directly below `from`'s own
// extensions (ext:UBLExtensions/ext:UBLExtension/ext:ExtensionContent/
// hrextac:HRFISK20Data), in document order.
std::vector<xml::Element> croatianExtensionData(const DocumentNames& names,
                                                const xml::Element& from);

// What the lines and items ask of the element holding them (the document
// element, or a line for a sub-line): the document-level references and
// whether the document is of a kind that needs no KPD classification.
// Answered once for the document element, so that a document of many lines
// is not walked for each.
struct CroatianHeader {
  bool orderReference = false;
  bool despatchReference = false;
  bool receiptReference = false;
  bool withoutClassification = false;
};

// `invoice`: the document element is a UBL invoice (not a credit note).
CroatianHeader croatianHeaderOf(const DocumentNames& names, const xml::Element& holder,
                                bool invoice);

struct CroatianLine;
struct CroatianItem;
struct CroatianPrice;

// A rule of the Croatian patterns. `facts` is only given to the invoice's
// rules, `line`, `item` and `price` to the rules of those; `header` is the
// document element's.
struct CroatianScope {
  const Site& site;
  const CroatianDocumentFacts* facts;
  const CroatianHeader& header;
  const CroatianLine* line = nullptr;
  const CroatianItem* item = nullptr;
  const CroatianPrice* price = nullptr;
  // The header of `holder`: the document element's as answered once.
  CroatianHeader headerOf(const xml::Element& holder) const {
    if (holder.index() == site.invoice.index()) return header;
    return croatianHeaderOf(site.names, holder, invoice());
  }
  // The document element is a UBL invoice (not a credit note).
  bool invoice() const { return site.names.is(site.invoice, Name::ubl_Invoice); }
  std::optional<xml::Element> first(const Path& path) const {
    return site.names.first(site.node, path);
  }
  bool has(const Path& path) const { return first(path).has_value(); }
};

using CroatianCheck = bool (*)(const CroatianScope& scope, std::string& why);

struct CroatianRule {
  const char* id;
  CroatianCheck check;
  const char* description;
};

// Runs the rules in order, each broken one added with its place `order +
// index` in the pattern; a value that is no date or number breaks the rule
// that cast it.
void runCroatianRules(const std::vector<CroatianRule>& rules, std::size_t order,
                      const CroatianScope& scope, std::vector<Broken>& broken);

std::string_view textOf(const std::optional<xml::Element>& element);

// Gives `kept`; when the rule breaks and the element is there, `why` names
// its value.
bool named(const std::optional<xml::Element>& element, bool kept, std::string& why);

// xs:date(x) >= low and x < high (x <= high when `highIncluded`): false when
// the element is absent; NotANumber, naming `label`, when it is no date.
bool dateWithin(const std::optional<xml::Element>& element, std::string_view label,
                std::string_view low, std::string_view high, bool highIncluded, std::string& why);

// The number limits (fewer than 30 characters, at most 10 after the point)
// of an element's text; an absent element keeps them.
bool numberFits(const std::optional<xml::Element>& element, std::string& why);

// The OIB check of the element's text; an absent element fails it.
bool oibHolds(const std::optional<xml::Element>& element);

// At most `limit` characters (Unicode code points), counted only when the
// text has more bytes than that.
bool charactersAtMost(std::string_view text, std::size_t limit);

// xs:decimal(text) > 0; NotANumber, naming `label`, when the text is no
// decimal. A plainly written decimal (plainDecimalAboveZero) is answered
// without building the number.
bool decimalAboveZero(const xml::Element& element, std::string_view label);

// Whether an element without children is empty (its text only white space)
// and outside the invoice's signature, given the elements above it.
bool emptyOutsideSignature(const DocumentNames& names, const xml::Element& leaf,
                           const Ancestors& ancestors);

// Whether the text is a string of characters the rules' regular expressions
// read as white space (space, tab, line feed, carriage return) anywhere.
bool hasXmlSpace(std::string_view text);

// The text without the white space the rules' normalize-space() drops at
// either end. Compared with a value that has no white space of its own (a
// code, a category name), it is as good as the whole normalize-space(), and
// it copies nothing.
std::string_view trimmedXml(std::string_view text);

// normalize-space(cbc:ID) of a category element (its first cbc:ID), for
// comparing with a code.
std::string_view categoryCodeText(const DocumentNames& names, const xml::Element& category);

// What the categories of a group say, for the rules that ask for a name
// or an exemption reason on an exempt (E) or out-of-scope (O) category:
// some category is E or O; some is not E; some is not O.
struct CategoryCodes {
  bool exemptOrOutOfScope = false;
  bool notExempt = false;
  bool notOutOfScope = false;
};
CategoryCodes categoryCodesOf(const DocumentNames& names, const xml::Element& parent,
                              Name category);
// Adds one category's code (normalize-space of its cbc:ID, as
// categoryCodeText gives it).
void addCategoryCode(CategoryCodes& codes, std::string_view code);

}  // namespace accbridge::parser::checks
