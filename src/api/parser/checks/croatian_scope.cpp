/*
 * Reads a UBL document's tree for the Croatian rules, runs those rules and supplies the tests they
 * are built from. croatianRulesApply decides whether the rules concern a document;
 * croatianDocumentFacts and croatianHeaderOf turn the tree into flags that a CroatianScope carries
 * to the checks. runCroatianRules calls the checks in order and collects the broken ones. The
 * helpers further down test single values: they answer with a bool, some leave an explanation in
 * `why`, and a text that cannot be cast to a date is thrown as NotANumber.
 */
#include "api/parser/checks/croatian_scope.h"

#include "api/parser/checks/croatian_values.h"
#include "api/parser/checks/date_value.h"
#include "api/parser/checks/rule.h"
#include "api/parser/checks/rule_outcome.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

// Searched for inside the customization identifier, so a longer identifier that contains it also
// counts.
constexpr std::string_view kCroatianCius = "urn:mfin.gov.hr:cius-2025";

// The code picks the group and `where` the flag within it. Flags are set and never cleared, so the
// order of calls does not matter, and a code other than these four changes nothing.
void markCategory(CroatianDocumentFacts& facts, std::string_view code,
                  bool CroatianDocumentFacts::Categories::*where) {
  if (code == "S") facts.standard.*where = true;
  if (code == "Z") facts.zero.*where = true;
  if (code == "E") facts.exempt.*where = true;
  if (code == "AE") facts.reverseCharge.*where = true;
}

// A category named as one of the Croatian categories outside the tax base.
bool outOfTaxBase(const DocumentNames& names, const xml::Element& category) {
  const std::string_view name = trimmedXml(textOf(names.child(category, Name::cbc_Name)));
  return name == "HR:POVNAK" || name == "HR:PP" || name == "HR:PPMV" || name == "HR:N";
}

// Looks past the first child of that name, so a repeated element counts if one of its texts
// matches. The text is compared untrimmed: " true" is not "true".
bool anyChildWritten(const DocumentNames& names, const xml::Element& parent, Name name,
                     std::string_view value) {
  for (const xml::Element child : parent.children()) {
    if (names.is(child, name) && textOf(child) == value) return true;
  }
  return false;
}

// The two indicators are looked up separately, so an item carrying both marks its categories as
// allowance and as charge.
void addAllowanceOrCharge(CroatianDocumentFacts& facts, const DocumentNames& names,
                          const xml::Element& item) {
  const bool allowance = anyChildWritten(names, item, Name::cbc_ChargeIndicator, "false");
  const bool charge = anyChildWritten(names, item, Name::cbc_ChargeIndicator, "true");
  // An indicator written in another form, such as "1" or "0", leaves the item out of the facts.
  if (!allowance && !charge) return;
  for (const xml::Element category : item.children()) {
    if (!names.is(category, Name::cac_TaxCategory)) continue;
    const std::string_view code = categoryCodeText(names, category);
    if (allowance) markCategory(facts, code, &CroatianDocumentFacts::Categories::onAllowance);
    if (charge) {
      markCategory(facts, code, &CroatianDocumentFacts::Categories::onCharge);
      // Tested under `charge` alone: an allowance with the same category name does not set this
      // fact.
      if (outOfTaxBase(names, category)) facts.outOfTaxBase = true;
    }
  }
}

// The callback cannot stop the walk, so the result is accumulated with `||`; one ID equal to "VAT"
// is enough.
bool vatScheme(const DocumentNames& names, const xml::Element& partyTaxScheme) {
  bool vat = false;
  names.each(partyTaxScheme, Path{Name::cac_TaxScheme, Name::cbc_ID},
             [&](const xml::Element& id) { vat = vat || textOf(id) == "VAT"; });
  return vat;
}

}  // namespace

// An absent element and one without text both give an empty view, so a caller that must tell them
// apart has to test the optional itself.
std::string_view textOf(const std::optional<xml::Element>& element) {
  if (!element) return {};
  return element->text().value_or(std::string_view());
}

bool croatianRulesApply(const DocumentNames& names, const xml::Element& root) {
  for (const xml::Element child : root.children()) {
    if (names.is(child, Name::cbc_CustomizationID) &&
        textOf(child).find(kCroatianCius) != std::string_view::npos) {
      return true;
    }
  }
  bool croatianSeller = false;
  names.each(
      root,
      Path{Name::cac_AccountingSupplierParty, Name::cac_Party, Name::cac_PostalAddress,
           Name::cac_Country, Name::cbc_IdentificationCode},
      [&](const xml::Element& code) { croatianSeller = croatianSeller || textOf(code) == "HR"; });
  // The country is compared as written, so "hr" or " HR" does not bring the rules into play.
  return croatianSeller;
}

// Looks at the direct children of `holder`. A reference counts once it has a cbc:ID, even an empty
// one, and a later reference without an ID does not undo an earlier one.
CroatianHeader croatianHeaderOf(const DocumentNames& names, const xml::Element& holder,
                                bool invoice) {
  // The space around each code makes the search match whole codes: "38" becomes " 38 " and is not
  // found, although 381 is listed. An empty type code becomes two spaces, which occur nowhere
  // here.
  constexpr std::string_view kKinds = " 386 81 83 261 262 296 308 381 396 420 458 532 ";
  const Name typeCode = invoice ? Name::cbc_InvoiceTypeCode : Name::cbc_CreditNoteTypeCode;
  CroatianHeader header;
  for (const xml::Element child : holder.children()) {
    // A lambda, so that the children are searched for an ID just for reference elements, and no
    // longer once the flag is set.
    const auto identified = [&] { return names.child(child, Name::cbc_ID).has_value(); };
    if (names.is(child, Name::cac_OrderReference)) {
      header.orderReference = header.orderReference || identified();
    } else if (names.is(child, Name::cac_DespatchDocumentReference)) {
      header.despatchReference = header.despatchReference || identified();
    } else if (names.is(child, Name::cac_ReceiptDocumentReference)) {
      header.receiptReference = header.receiptReference || identified();
    } else if (names.is(child, typeCode)) {
      // The type code, white space collapsed, found among the kinds as
      // the rule's contains() finds it.
      const std::string needle = " " + collapsed(textOf(child)) + " ";
      header.withoutClassification =
          header.withoutClassification || kKinds.find(needle) != std::string_view::npos;
    }
  }
  return header;
}

std::vector<xml::Element> croatianExtensionData(const DocumentNames& names,
                                                const xml::Element& from) {
  std::vector<xml::Element> data;
  names.each(from,
             Path{Name::ext_UBLExtensions, Name::ext_UBLExtension, Name::ext_ExtensionContent,
                  Name::hrextac_HRFISK20Data},
             [&](const xml::Element& block) { data.push_back(block); });
  return data;
}

CroatianDocumentFacts croatianDocumentFacts(const xml::Document& document,
                                            const DocumentNames& names, const xml::Element& root) {
  // The local names of the elements the facts come from, marked by the ids
  // the document interned them with: one look in this table sets aside each
  // of the many elements of other names.
  std::vector<unsigned char> wanted(document.nameCount());
  // These names must cover the cases of the switch below: a case whose local name is missing here
  // is never reached.
  for (const std::string_view local : {"ClassifiedTaxCategory", "AllowanceCharge", "InvoiceLine",
                                       "AccountingCustomerParty", "UBLExtensions"}) {
    // A name the document does not contain has no id and needs no mark.
    if (const std::optional<xml::NameId> id = document.findName(local)) wanted[*id] = 1;
  }
  const unsigned char* const isWanted = wanted.data();
  CroatianDocumentFacts facts;
  for (const xml::Element element : root.descendants()) {
    if (isWanted[element.localNameId()] == 0) continue;
    // The table knows local names alone; nameOf settles whether the element is really one of the
    // known names.
    const std::optional<Name> name = names.nameOf(element);
    if (!name) continue;
    switch (*name) {
      case Name::cac_ClassifiedTaxCategory:
        markCategory(facts, categoryCodeText(names, element),
                     &CroatianDocumentFacts::Categories::onItem);
        break;
      case Name::cac_AllowanceCharge:
        addAllowanceOrCharge(facts, names, element);
        break;
      case Name::cac_InvoiceLine:
        // The code of this category is recorded by the ClassifiedTaxCategory case when the walk
        // reaches it; here its name alone is examined.
        names.each(element, Path{Name::cac_Item, Name::cac_ClassifiedTaxCategory},
                   [&](const xml::Element& category) {
                     if (outOfTaxBase(names, category)) facts.outOfTaxBase = true;
                   });
        break;
      case Name::cac_AccountingCustomerParty:
        names.each(element, Path{Name::cac_Party, Name::cac_PartyTaxScheme},
                   [&](const xml::Element& scheme) {
                     // Both conditions must hold on the same party tax scheme: a VAT scheme
                     // without a company ID beside another scheme that has one does not count.
                     if (vatScheme(names, scheme) && names.child(scheme, Name::cbc_CompanyID)) {
                       facts.buyerVatId = true;
                     }
                   });
        break;
      case Name::ext_UBLExtensions:
        names.each(
            element,
            Path{Name::ext_UBLExtension, Name::ext_ExtensionContent, Name::hrextac_HRFISK20Data},
            [&](const xml::Element& block) {
              for (const xml::Element child : block.children()) {
                if (names.is(child, Name::hrextac_HRTaxTotal)) {
                  facts.hrTaxTotals.push_back(child);
                } else if (names.is(child, Name::hrextac_HRLegalMonetaryTotal)) {
                  facts.hrMonetaryTotals.push_back(child);
                }
              }
            });
        break;
      default:
        break;
    }
  }
  return facts;
}

// Kept rules use up their index too, so a rule's place does not depend on which others broke: with
// `order` 100, the third rule is reported at 102 even if the first two hold.
void runCroatianRules(const std::vector<CroatianRule>& rules, std::size_t order,
                      const CroatianScope& scope, std::vector<Broken>& broken) {
  std::string why;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const CroatianRule& rule = rules[i];
    if (keptOrWhy([&](std::string& found) { return rule.check(scope, found); }, why)) continue;
    broken.push_back({rule.id, Level::error, order + i, brokenText(rule.description, why)});
  }
}

// Passes `kept` through, so a check can end by returning this call. With no element, `why` stays
// as it was.
bool named(const std::optional<xml::Element>& element, bool kept, std::string& why) {
  if (!kept && element) why = "Navedeno je '" + std::string(textOf(element)) + "'";
  return kept;
}

// `low` and `high` must be dates parseDate accepts, because their results are dereferenced
// untested. With bounds 2025-01-01 and 2026-01-01, the lower day passes, while the upper one gives
// `toHigh` 0 and passes only when `highIncluded` is set.
bool dateWithin(const std::optional<xml::Element>& element, std::string_view label,
                std::string_view low, std::string_view high, bool highIncluded, std::string& why) {
  if (!element) return false;
  const std::string_view text = textOf(element);
  const std::optional<DateValue> date = parseDate(text);
  if (!date) throw NotANumber(label, text);
  const int fromLow = compareDates(*date, *parseDate(low));
  const int toHigh = compareDates(*date, *parseDate(high));
  if (fromLow >= 0 && (toHigh < 0 || (highIncluded && toHigh == 0))) return true;
  why = std::string(label) + " je '" + std::string(text) + "'";
  return false;
}

// Digits are counted as written: 1.12345678901 has 11 after the point and fails, though it is
// short.
bool numberFits(const std::optional<xml::Element>& element, std::string& why) {
  if (!element) return true;
  const std::string_view text = textOf(element);
  if (fitsCroatianNumberLimits(text)) return true;
  why = "Vrijednost je '" + std::string(text) + "'";
  return false;
}

// For 00000000001 the running carry goes 9, 7, 3, 6, 1, 2, 4, 8, 5, 10, so the last digit must be
// 11 - 10 = 1 and the check holds; a leading "HR" is skipped first.
bool oibHolds(const std::optional<xml::Element>& element) {
  return element && oibCheckDigitHolds(textOf(element));
}

// A character takes at least one byte, so a text within the limit in bytes is within it in
// characters. With limit 3, "šć" has 4 bytes, is counted as 2 characters and passes.
bool charactersAtMost(std::string_view text, std::size_t limit) {
  return text.size() <= limit || characterCount(text) <= limit;
}

bool decimalAboveZero(const xml::Element& element, std::string_view label) {
  // The condition tests whether there is an answer, not what it is: "0.00" is answered false here,
  // while "-5" or ".5" has no plain answer and goes on to the cast.
  if (const std::optional<bool> above = plainDecimalAboveZero(textOf(element))) return *above;
  return castDecimal(element, label) > Decimal();
}

bool emptyOutsideSignature(const DocumentNames& names, const xml::Element& leaf,
                           const Ancestors& ancestors) {
  // The leaf is compared with the signature element itself because the loop below covers just the
  // elements above it.
  if (!blank(leaf.text()) || names.is(leaf, Name::sig_UBLDocumentSignatures)) return false;
  for (const xml::Element& ancestor : ancestors) {
    if (names.is(ancestor, Name::sig_UBLDocumentSignatures)) return false;
  }
  return true;
}

bool hasXmlSpace(std::string_view text) {
  return text.find_first_of(" \t\n\r") != std::string_view::npos;
}

// Gives a view into `text`, valid no longer than the characters behind it. Inner white space
// stays, and a text of white space alone becomes empty.
std::string_view trimmedXml(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// A category without an ID gives an empty code, which markCategory ignores but addCategoryCode
// counts as neither E nor O.
std::string_view categoryCodeText(const DocumentNames& names, const xml::Element& category) {
  return trimmedXml(textOf(names.child(category, Name::cbc_ID)));
}

// With no such category all three flags stay false, so `notExempt` being false does not prove that
// an E category exists.
CategoryCodes categoryCodesOf(const DocumentNames& names, const xml::Element& parent,
                              Name category) {
  CategoryCodes codes;
  for (const xml::Element child : parent.children()) {
    if (names.is(child, category)) addCategoryCode(codes, categoryCodeText(names, child));
  }
  return codes;
}

// The flags add up over a group and are not opposites: E sets the first and third, O the first and
// second, S the last two, so a group of E and S has all three.
void addCategoryCode(CategoryCodes& codes, std::string_view code) {
  if (code == "E" || code == "O") codes.exemptOrOutOfScope = true;
  if (code != "E") codes.notExempt = true;
  if (code != "O") codes.notOutOfScope = true;
}

}  // namespace accbridge::parser::checks
