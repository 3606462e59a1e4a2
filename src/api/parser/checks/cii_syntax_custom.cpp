/*
 * Decides the syntax rules that are written out in code, and tests whether a text is a compact
 * date. keepsCustom switches on the rule and reads the site: its node for rules about one element,
 * the whole invoice for rules that compare values across the document. The helpers count, compare
 * and collect children by name, some on the text as written and others with white space collapsed,
 * and the choice affects which documents a rule sees. When a rule is broken, a Croatian message
 * goes into the caller's string and the result is false; when it is kept, that string is left
 * untouched.
 */
#include "api/parser/checks/cii_syntax_custom.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks::cii_syntax {

namespace {

// An element's string value as the rules compare it. The elements these
// rules read hold text only.
std::string_view textOf(const xml::Element& element) {
  // An element that yields no text compares as the empty string, so the rules need no separate
  // case for it.
  return element.text().value_or(std::string_view());
}

bool hasChild(const Site& site, const xml::Element& parent, Name name) {
  return site.names.child(parent, name).has_value();
}

// [ram:TypeCode = 'code']: any type code child written exactly so.
bool typeCodeIs(const Site& site, const xml::Element& parent,
                std::initializer_list<std::string_view> codes) {
  // Looks at all type code children, not just the first, and compares without collapsing white
  // space: "916" matches, " 916 " does not.
  for (const xml::Element child : parent.children()) {
    if (!site.names.is(child, Name::ram_TypeCode)) continue;
    if (std::find(codes.begin(), codes.end(), textOf(child)) != codes.end()) return true;
  }
  return false;
}

// normalize-space(ram:TypeCode): of the first, empty without one.
std::string collapsedTypeCode(const Site& site, const xml::Element& parent) {
  // Unlike typeCodeIs this reads one type code and ignores white space around it. The empty result
  // for a missing one equals none of the codes the rules ask for.
  const std::optional<xml::Element> code = site.names.child(parent, Name::ram_TypeCode);
  return code ? collapsed(textOf(*code)) : std::string();
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The additional documents of the header agreement that a test picks out.
template <typename Picks>
std::size_t countDocuments(const Site& site, Picks&& picks) {
  // Counts direct children of the node only, so the rule has to be run on the element that holds
  // the documents.
  std::size_t count = 0;
  for (const xml::Element child : site.node.children()) {
    if (site.names.is(child, Name::ram_AdditionalReferencedDocument) && picks(child)) ++count;
  }
  return count;
}

// Ends a message: callers add it straight after their last word, as it brings its own comma and
// full stop.
std::string timesFound(std::size_t count) {
  return ", a pojavljuje se " + std::to_string(count) + " puta.";
}

// The additional documents whose type code, white space collapsed, is the
// code: how many of `name` they hold in all.
std::size_t countInDocumentsOfType(const Site& site, std::string_view code, Name name) {
  // Sums children, not documents: two documents of the type with one ram:Name each give 2, and so
  // does one document with two names.
  std::size_t count = 0;
  for (const xml::Element child : site.node.children()) {
    if (!site.names.is(child, Name::ram_AdditionalReferencedDocument) ||
        collapsedTypeCode(site, child) != code) {
      continue;
    }
    count += site.names.count(child, name);
  }
  return count;
}

// Every element of the name below any element of the parent's name, at any
// depth of the document: //parent/name, in document order.
template <typename Visit>
void eachAnywhere(const Site& site, Name parent, Name name, Visit&& visit) {
  // Starts from the invoice rather than the node, so the result does not depend on which element
  // the rule is being run for.
  for (const xml::Element element : site.invoice.descendants()) {
    if (!site.names.is(element, parent)) continue;
    for (const xml::Element child : element.children()) {
      if (site.names.is(child, name)) visit(child);
    }
  }
}

// Each payment means' value of that name must be the first one's, white
// space collapsed.
bool sameEverywhere(const Site& site, Name name, const char* term, std::string& why) {
  // The first is the first in document order, which a payment means inside
  // another one's would not be if they were taken parent by parent.
  std::vector<xml::Element> values;
  eachAnywhere(site, Name::ram_SpecifiedTradeSettlementPaymentMeans, name,
               [&](const xml::Element& element) { values.push_back(element); });
  // Sorting by index restores document order, which decides which value counts as the first and so
  // which two values the message names.
  std::sort(values.begin(), values.end(),
            [](const xml::Element& a, const xml::Element& b) { return a.index() < b.index(); });
  std::optional<std::string> first;
  std::optional<std::string> other;
  // Stops at the first value that differs. With 30, 30, 58 and 42 the message names 30 and 58, and
  // 42 is never read.
  for (const xml::Element& element : values) {
    std::string value = collapsed(textOf(element));
    if (!first) {
      first = std::move(value);
    } else if (value != *first) {
      other = std::move(value);
      break;
    }
  }
  // No differing value also covers the cases of no value and of a single one, so both keep the
  // rule.
  if (!other) return true;
  why = std::string(term) + " mora biti isti u svim podacima o plaćanju, a navedeni su " +
        quoted(*first) + " i " + quoted(*other) + ".";
  return false;
}

// /rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/
// ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeDelivery/
// ram:BilledQuantity/@unitCode: usually found at the first line.
bool anyBilledQuantityHasUnit(const Site& site) {
  const DocumentNames& names = site.names;
  // The walk goes down level by level instead of searching all descendants, so only quantities at
  // the absolute path count. It returns at the first one with a unit.
  if (!names.is(site.invoice, Name::rsm_CrossIndustryInvoice)) return false;
  for (const xml::Element transaction : site.invoice.children()) {
    if (!names.is(transaction, Name::rsm_SupplyChainTradeTransaction)) continue;
    for (const xml::Element line : transaction.children()) {
      if (!names.is(line, Name::ram_IncludedSupplyChainTradeLineItem)) continue;
      for (const xml::Element delivery : line.children()) {
        if (!names.is(delivery, Name::ram_SpecifiedLineTradeDelivery)) continue;
        for (const xml::Element quantity : delivery.children()) {
          if (names.is(quantity, Name::ram_BilledQuantity) && quantity.attribute("unitCode")) {
            return true;
          }
        }
      }
    }
  }
  return false;
}

// The first of each run of ten decimal digits (Unicode category Nd), as the
// rule's \d reads them: the artefacts' XPath engine knows the digits of
// Unicode 6, so the scripts' digits of later versions are none to it.
constexpr std::array<std::uint32_t, 42> kDigitRuns = {
    0x30,   0x660,  0x6f0,   0x7c0,   0x966,   0x9e6,   0xa66,   0xae6,   0xb66,   0xbe6,  0xc66,
    0xce6,  0xd66,  0xe50,   0xed0,   0xf20,   0x1040,  0x1090,  0x17e0,  0x1810,  0x1946, 0x19d0,
    0x1a80, 0x1a90, 0x1b50,  0x1bb0,  0x1c40,  0x1c50,  0xa620,  0xa8d0,  0xa900,  0xa9d0, 0xaa50,
    0xabf0, 0xff10, 0x104a0, 0x11066, 0x110f0, 0x11136, 0x111d0, 0x116c0, 0x1d7ce,
};

bool isDigit(std::uint32_t c) {
  // The mathematical digits are five runs back to back.
  if (c >= 0x1d7ce && c <= 0x1d7ff) return true;
  // Finds the last run starting at or before c, which needs the table in ascending order. For
  // 0x663 that is 0x660, and the distance of 3 makes it a digit; for 0x3a it is 0x30, and the
  // distance of 10 does not. Below 0x30 there is no such run, and the first test keeps the code
  // from reading before the table.
  const auto after = std::upper_bound(kDigitRuns.begin(), kDigitRuns.end(), c);
  return after != kDigitRuns.begin() && c - *(after - 1) < 10;
}

// The code point at `at`, moving past it; nothing for a byte that does not
// start a well-formed sequence (the parser hands over well-formed text).
std::optional<std::uint32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  // The caller must make sure that `at` is inside the text. On failure `at` stays where it was.
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length of the sequence. A continuation byte, 0x80 to 0xbf, gets length
  // 0 and is refused on the next line, along with a sequence cut off by the end of the text.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  // The mask keeps the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07 for
  // four. The bytes d9 a3 give 0x19, then 0x19 << 6 | 0x23, which is 0x663.
  std::uint32_t c = length == 1 ? lead : lead & (0x3f >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3f);
  }
  at += length;
  return c;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Accepts a year of four digits, a month 01 to 12 and a day 01 to 31, with white space allowed
// around but not between them. This checks the form and not the calendar: the day is not compared
// with the month, so 20240231 passes. Empty text fails at the first digit.
bool isCompactDate(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isSpace(text[at])) ++at;
  // Reads four code points, not four bytes, since the year may use the digits of any script in the
  // table. A digit can take several bytes, so `at` is moved by nextCodePoint.
  for (int i = 0; i < 4; ++i) {
    if (at >= text.size()) return false;
    const std::optional<std::uint32_t> c = nextCodePoint(text, at);
    if (!c || !isDigit(*c)) return false;
  }
  // `at` never passes the end of the text, so the subtraction cannot wrap. Four bytes are enough
  // here because month and day are accepted in ASCII digits only.
  if (text.size() - at < 4) return false;
  const char m1 = text[at], m2 = text[at + 1], d1 = text[at + 2], d2 = text[at + 3];
  // The digits are tested in pairs to bound the values: 00 and 13 are refused as months, 00 and 32
  // as days.
  const bool month = (m1 == '1' && m2 >= '0' && m2 <= '2') || (m1 == '0' && m2 >= '1' && m2 <= '9');
  const bool day = (d1 == '3' && (d2 == '0' || d2 == '1')) ||
                   ((d1 == '1' || d1 == '2') && d2 >= '0' && d2 <= '9') ||
                   (d1 == '0' && d2 >= '1' && d2 <= '9');
  if (!month || !day) return false;
  // Skips the four bytes just tested; whatever follows must be white space, so a date with a time
  // attached is refused.
  for (at += 4; at < text.size(); ++at) {
    if (!isSpace(text[at])) return false;
  }
  return true;
}

// Returns true when the rule is kept or does not apply to the node, and most cases test for the
// latter first. The node must be the element the rule is meant for, as several cases look only at
// its direct children.
bool keepsCustom(Custom rule, const Site& site, std::string& why) {
  const DocumentNames& names = site.names;
  const xml::Element& node = site.node;
  switch (rule) {
    case Custom::none:
      return true;
    case Custom::sr046: {
      bool identified = false;
      bool schemed = false;
      // The flags cover all global identifiers of the node together: one with a scheme is enough,
      // and without any identifier there is nothing to break.
      for (const xml::Element child : node.children()) {
        if (!names.is(child, Name::ram_GlobalID)) continue;
        identified = true;
        if (child.attribute("schemeID")) schemed = true;
      }
      if (!identified || schemed) return true;
      why =
          "Globalni identifikator artikla (ram:GlobalID, BT-157) naveden je bez sheme "
          "(schemeID).";
      return false;
    }
    case Custom::sr090: {
      if (!hasChild(site, node, Name::ram_OriginTradeCountry)) return true;
      // Counts the identifiers across all origin countries of the node. Two countries with one
      // ram:ID each give 2 and break the rule, as does a country without one, which gives 0.
      std::size_t count = 0;
      names.each(node, Path{Name::ram_OriginTradeCountry, Name::ram_ID},
                 [&](const xml::Element&) { ++count; });
      if (count == 1) return true;
      why =
          "Država podrijetla artikla (ram:OriginTradeCountry, BT-159) mora imati točno jednu "
          "oznaku ram:ID, a ima ih " +
          std::to_string(count) + ".";
      return false;
    }
    case Custom::sr119: {
      // An allowance on the item's gross price is an allowance (indicator
      // false) with its amount, or neither is given.
      const Path allowances{Name::ram_GrossPriceProductTradePrice,
                            Name::ram_AppliedTradeAllowanceCharge};
      // The three flags are gathered over all allowances of the gross price, so the indicator and
      // the amount may come from different ones.
      bool allowance = false;
      bool indicator = false;
      bool amount = false;
      names.each(node, allowances, [&](const xml::Element& charge) {
        for (const xml::Element child : charge.children()) {
          if (names.is(child, Name::ram_ActualAmount)) amount = true;
          if (!names.is(child, Name::ram_ChargeIndicator)) continue;
          indicator = true;
          for (const xml::Element value : child.children()) {
            // Once a false indicator has been found, the test of the flag comes first and no
            // further value is cast.
            if (!allowance && names.is(value, Name::udt_Indicator) &&
                !castBoolean(value, "Oznaka troška (udt:Indicator)")) {
              allowance = true;
            }
          }
        }
      });
      // An indicator of true never sets `allowance`, so it breaks the rule with or without an
      // amount. An amount without any indicator breaks it too, while a price with neither keeps
      // it.
      if ((allowance && amount) || (!indicator && !amount)) return true;
      why =
          "Popust na bruto cijenu artikla (ram:AppliedTradeAllowanceCharge) treba imati i "
          "oznaku popusta (udt:Indicator false) i iznos (ram:ActualAmount, BT-147), ili "
          "nijedno od toga.";
      return false;
    }
    case Custom::sr457:
    case Custom::sr458: {
      // Both rules count documents whose type code is written exactly so; they differ only in the
      // code and hence in the message.
      const std::string_view code = rule == Custom::sr457 ? "50" : "130";
      const std::size_t count = countDocuments(
          site, [&](const xml::Element& document) { return typeCodeIs(site, document, {code}); });
      if (count <= 1) return true;
      why = "Dodatni dokument vrste " + std::string(code) +
            " (ram:AdditionalReferencedDocument) trebao bi se pojaviti najviše jednom" +
            timesFound(count);
      return false;
    }
    case Custom::sr474: {
      // Reads the code with white space collapsed, so a document with " 130 " counts here but not
      // under sr458.
      const std::size_t count = countDocuments(site, [&](const xml::Element& document) {
        return collapsedTypeCode(site, document) == "130";
      });
      if (count <= 1) return true;
      why =
          "Identifikator objekta stavke (BT-128, dodatni dokument vrste 130) trebao bi se "
          "pojaviti najviše jednom" +
          timesFound(count);
      return false;
    }
    case Custom::sr475:
    case Custom::sr476: {
      const bool names475 = rule == Custom::sr475;
      // The limit applies to the named element over all documents of type 916 together; documents
      // without it add nothing to the count.
      const std::size_t count = countInDocumentsOfType(
          site, "916", names475 ? Name::ram_Name : Name::ram_AttachmentBinaryObject);
      if (count <= 1) return true;
      why = std::string("U dodatnim dokumentima vrste 916 element ") +
            (names475 ? "ram:Name" : "ram:AttachmentBinaryObject") +
            " trebao bi se pojaviti najviše jednom" + timesFound(count);
      return false;
    }
    case Custom::sr462: {
      // Collects each distinct code once, in the order met, compared as written. The codes 5, 5
      // and 29 leave two entries, so the rule is broken and the message lists '5', '29'.
      std::vector<std::string_view> codes;
      eachAnywhere(site, Name::ram_ApplicableTradeTax, Name::ram_DueDateTypeCode,
                   [&](const xml::Element& code) {
                     const std::string_view text = textOf(code);
                     if (std::find(codes.begin(), codes.end(), text) == codes.end()) {
                       codes.push_back(text);
                     }
                   });
      if (codes.size() <= 1) return true;
      why =
          "Oznaka datuma obveze PDV-a (ram:DueDateTypeCode, BT-8) mora biti ista u cijelom "
          "računu, a navedene su ";
      for (std::size_t i = 0; i < codes.size(); ++i) {
        why += (i == 0 ? "" : ", ") + quoted(codes[i]);
      }
      why += ".";
      return false;
    }
    case Custom::sr467:
      return sameEverywhere(site, Name::ram_TypeCode, "Način plaćanja (ram:TypeCode, BT-81)", why);
    case Custom::sr468:
      return sameEverywhere(site, Name::ram_Information,
                            "Opis načina plaćanja (ram:Information, BT-82)", why);
    case Custom::sr469: {
      // Counts occurrences, not distinct values: the same reference given twice breaks the rule.
      std::size_t count = 0;
      eachAnywhere(site, Name::ram_ApplicableHeaderTradeSettlement, Name::ram_PaymentReference,
                   [&](const xml::Element&) { ++count; });
      if (count <= 1) return true;
      why = "Poziv na broj (ram:PaymentReference, BT-83) smije se pojaviti najviše jednom" +
            timesFound(count);
      return false;
    }
    case Custom::sr470: {
      // Counts the payment means that need an account and lack one. Those with other codes, or
      // with none, are skipped, and one faulty entry is enough to break the rule.
      std::size_t count = 0;
      for (const xml::Element means : node.children()) {
        if (!names.is(means, Name::ram_SpecifiedTradeSettlementPaymentMeans)) continue;
        const std::string code = collapsedTypeCode(site, means);
        if (code != "30" && code != "58") continue;
        // Either kind of account identifier will do. Only its presence is tested, not what it
        // contains.
        const bool account =
            names.first(means,
                        Path{Name::ram_PayeePartyCreditorFinancialAccount, Name::ram_IBANID}) ||
            names.first(
                means, Path{Name::ram_PayeePartyCreditorFinancialAccount, Name::ram_ProprietaryID});
        if (!account) ++count;
      }
      if (count == 0) return true;
      why =
          "Plaćanje prijenosom (način 30 ili 58) mora navesti račun primatelja plaćanja "
          "(ram:IBANID ili ram:ProprietaryID, BT-84).";
      return false;
    }
    case Custom::dt015:
    case Custom::dt021:
    case Custom::dt022:
    case Custom::dt024: {
      // The four rules share one shape: a certain child may occur only in an additional document
      // of a certain type. The child's name and the code are chosen here, and the message below
      // repeats the same choice, so a further rule has to be added in each place.
      const Name name = rule == Custom::dt015   ? Name::ram_URIID
                        : rule == Custom::dt021 ? Name::ram_Name
                        : rule == Custom::dt022 ? Name::ram_AttachmentBinaryObject
                                                : Name::ram_ReferenceTypeCode;
      const std::string_view code = rule == Custom::dt024 ? "130" : "916";
      // Without the child the rule has nothing to forbid, whatever kind of document the node is.
      if (!hasChild(site, node, name)) return true;
      if (names.is(node, Name::ram_AdditionalReferencedDocument) &&
          typeCodeIs(site, node, {code})) {
        return true;
      }
      why = std::string("Element ") +
            (rule == Custom::dt015   ? "ram:URIID"
             : rule == Custom::dt021 ? "ram:Name"
             : rule == Custom::dt022 ? "ram:AttachmentBinaryObject"
                                     : "ram:ReferenceTypeCode") +
            " smije biti naveden samo u dodatnom dokumentu (ram:AdditionalReferencedDocument) "
            "vrste " +
            std::string(code) + ".";
      return false;
    }
    case Custom::dt018: {
      if (!hasChild(site, node, Name::ram_TypeCode)) return true;
      // Both halves are needed: a type code of 916 in another kind of referenced document still
      // breaks the rule, and so does an additional document with a code outside the three.
      if (names.is(node, Name::ram_AdditionalReferencedDocument) &&
          typeCodeIs(site, node, {"50", "130", "916"})) {
        return true;
      }
      why =
          "Element ram:TypeCode smije biti naveden samo u dodatnom dokumentu "
          "(ram:AdditionalReferencedDocument), s vrijednošću 50, 130 ili 916.";
      return false;
    }
    case Custom::dt027:
      // Only the preceding invoice reference may hold this date; other nodes keep the rule by not
      // having it.
      if (!hasChild(site, node, Name::ram_FormattedIssueDateTime) ||
          names.is(node, Name::ram_InvoiceReferencedDocument))
        return true;
      why =
          "Element ram:FormattedIssueDateTime smije biti naveden samo uz prethodni račun "
          "(ram:InvoiceReferencedDocument).";
      return false;
    case Custom::dt033:
      // One billed quantity with a unit anywhere in the invoice permits the attribute on this
      // node. The attribute is tested first, so the walk through the lines is made only for nodes
      // that carry it.
      if (!node.attribute("unitCode") || anyBilledQuantityHasUnit(site)) return true;
      why =
          "Atribut @unitCode smije biti naveden samo kad obračunata količina neke stavke "
          "(ram:BilledQuantity) ima jedinicu mjere.";
      return false;
    case Custom::dt037: {
      const std::optional<xml::Element> type = names.child(node, Name::ram_TypeCode);
      // A missing type code keeps this rule. Where there are several, one written exactly "VAT" is
      // enough, and otherwise the message quotes the first.
      if (!type || typeCodeIs(site, node, {"VAT"})) return true;
      why = "Vrsta poreza (ram:TypeCode) mora biti 'VAT', a navedeno je " + quoted(textOf(*type)) +
            ".";
      return false;
    }
    case Custom::dt097:
      // The text is handed over as written, since isCompactDate allows for the surrounding white
      // space itself.
      if (isCompactDate(textOf(node))) return true;
      why = "Datum " + quoted(textOf(node)) + " nije zapisan kao GGGGMMDD (format 102).";
      return false;
  }
  // Each case above returns, so this is reached only by a value that has no case, which then
  // counts as kept.
  return true;
}

}  // namespace accbridge::parser::checks::cii_syntax
