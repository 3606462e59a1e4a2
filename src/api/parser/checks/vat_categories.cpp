/*
 * Turns the tax categories and parties met on a walk over the document into flags and counts per
 * code, so that a rule's question becomes an array lookup. Elements enter one at a time through
 * see(), which sorts them by name; addCategory() then works out from the ancestors where a
 * category stands and files it. finish() gives the summary away, and the document's facts hold it
 * under a single key. It gets there from keepVatCategories(), or from a walk that
 * vatCategoriesOf() starts.
 */
#include "api/parser/checks/vat_categories.h"

#include "api/parser/checks/ancestor_walk.h"
#include "api/parser/checks/binding.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

// One VAT scheme among several is enough. An ID without text is read as empty and does not match.
bool ofVatScheme(const DocumentNames& names, const xml::Element& element) {
  bool vat = false;
  names.each(element, Path{Name::cac_TaxScheme, Name::cbc_ID}, [&](const xml::Element& id) {
    if (collapsedUpperIs(id.text().value_or(std::string_view()), "VAT")) vat = true;
  });
  return vat;
}

// The first indicator that reads as a boolean decides; one that does not is passed over.
std::optional<bool> indicatorOf(const DocumentNames& names, const xml::Element& item) {
  for (const xml::Element child : item.children()) {
    if (!names.is(child, Name::cbc_ChargeIndicator)) continue;
    if (const auto value = booleanOf(child.text().value_or(std::string_view()))) return value;
  }
  return std::nullopt;
}

// Whether the party has a cac:PartyTaxScheme/cbc:CompanyID (of the VAT
// scheme only, when asked).
bool taxId(const DocumentNames& names, const xml::Element& party, bool vatOnly) {
  bool found = false;
  names.each(party, Path{Name::cac_PartyTaxScheme}, [&](const xml::Element& scheme) {
    // The identifier and the VAT mark must stand in the same scheme: a CompanyID in one and 'VAT'
    // in another do not add up to a VAT identifier.
    if (names.child(scheme, Name::cbc_CompanyID) && (!vatOnly || ofVatScheme(names, scheme))) {
      found = true;
    }
  });
  return found;
}

// `above` runs from the document element down to the parent, so its size gives the depth and
// back() the parent.
void addCategory(const DocumentNames& names, const xml::Element& element, const Ancestors& above,
                 VatCategories& summary) {
  CategoryUse use;
  use.line = names.is(element, Name::cac_ClassifiedTaxCategory);
  if (!use.line && !above.empty() && names.is(above.back(), Name::cac_AllowanceCharge)) {
    use.allowanceCharge = true;
    const auto indicator = indicatorOf(names, above.back());
    // An empty indicator equals neither value: the category is then no allowance and no charge,
    // though allowanceCharge stays set.
    use.allowance = indicator == false;
    use.charge = indicator == true;
    // The two are the document element and the cac:AllowanceCharge; an allowance of a line lies
    // deeper.
    use.onInvoice = above.size() == 2;
  }
  // The size is tested first because it guards the access to above[1] and above[2].
  use.breakdown = !use.line && above.size() == 3 && names.is(above[1], Name::cac_TaxTotal) &&
                  names.is(above[2], Name::cac_TaxSubtotal);
  use.vat = ofVatScheme(names, element);
  if (const auto id = names.child(element, Name::cbc_ID)) {
    const std::string_view text = id->text().value_or(std::string_view());
    // For " S " `written` is kOtherCode while `code` is 7, the index of 'S'.
    use.written = vatCategoryCodeIndex(text);
    // A code holds no white space: normalize-space(cbc:ID) is one of them
    // exactly when the text trimmed is.
    use.code = vatCategoryCodeIndex(trimmedText(text));
  }
  // Looks at every cbc:ID, so one match among several is enough. 'B' needs a flag of its own since
  // vatCategoryCodeIndex() does not know it.
  for (const xml::Element child : element.children()) {
    if (!names.is(child, Name::cbc_ID)) continue;
    const std::string_view text = child.text().value_or(std::string_view());
    use.writtenB = use.writtenB || text == "B";
    use.writtenS = use.writtenS || text == "S";
  }
  // Elements between two categories are filled with kOtherCode; for those after the last one
  // codeOf() checks the size.
  if (summary.codeAt.size() <= element.index()) {
    summary.codeAt.resize(element.index() + 1, kOtherCode);
  }
  summary.codeAt[element.index()] = use.code;
  summary.counts.add(use);
  summary.uses.push_back(use);
}

// The summary as one walk of its own reads it, where no reader was kept.
VatCategories readVatCategories(const Scope& scope) {
  VatCategoryReader reader;
  eachBelowWithAncestors(scope.invoice, [&](const xml::Element& element, const Ancestors& above) {
    reader.see(scope.names, element, above);
  });
  return reader.finish();
}

// The selections overlap: an allowance of the invoice itself is placed in allowanceCharge,
// allowance, invoiceAllowance and anyTaxCategory.
bool placed(const CategoryUse& use, Where where) {
  switch (where) {
    case Where::line:
      return use.line;
    case Where::allowanceCharge:
      return use.allowanceCharge;
    case Where::allowance:
      return use.allowance;
    case Where::charge:
      return use.charge;
    case Where::invoiceAllowance:
      return use.allowance && use.onInvoice;
    case Where::invoiceCharge:
      return use.charge && use.onInvoice;
    case Where::anyTaxCategory:
      return !use.line;
    case Where::breakdown:
      return use.breakdown;
    case Where::count:
      break;
  }
  return false;
}

// A code's slot in the counts: the known codes, then any other.
std::size_t slotOf(std::uint8_t code, std::size_t others) {
  return code == kOtherCode ? others : code;
}

}  // namespace

// A category of the VAT scheme is counted in both rows, any other in the first only, so the VAT
// count never exceeds the one of any scheme. A VAT line with " S " raises collapsed[7] and
// written[9] in both rows of Where::line.
void CategoryCounts::add(const CategoryUse& use) {
  for (std::size_t where = 0; where < counts_.size(); ++where) {
    if (!placed(use, static_cast<Where>(where))) continue;
    for (const bool vat : {false, true}) {
      if (vat && !use.vat) continue;
      Counts& counts = counts_[where][vat ? 1 : 0];
      ++counts.collapsed[slotOf(use.code, kCodes - 1)];
      ++counts.written[slotOf(use.written, kCodes - 1)];
      ++counts.all;
    }
  }
}

// `where` indexes the array unchecked and must not be Where::count.
std::size_t CategoryCounts::count(Where where, bool vat, Match match, std::uint8_t code) const {
  const Counts& counts = counts_[static_cast<std::size_t>(where)][vat ? 1 : 0];
  const std::size_t slot = slotOf(code, kCodes - 1);
  switch (match) {
    case Match::collapsed:
      return counts.collapsed[slot];
    case Match::written:
      return counts.written[slot];
    case Match::collapsedNotEqual:
      // Categories with an unknown code or none count as not equal: of 4 lines with 3 'O', 1 is
      // left.
      return counts.all - counts.collapsed[slot];
  }
  return 0;
}

// A walk that filters by this list hands over nothing else, so a name handled in see() must stand
// here too.
const std::vector<Name>& VatCategoryReader::names() {
  static const std::vector<Name> list = {
      Name::cac_TaxCategory,
      Name::cac_ClassifiedTaxCategory,
      Name::cbc_IdentificationCode,
      Name::cac_AccountingSupplierParty,
      Name::cac_TaxRepresentativeParty,
      Name::cac_AccountingCustomerParty,
  };
  return list;
}

void VatCategoryReader::see(const DocumentNames& names, const xml::Element& element,
                            const Ancestors& above) {
  // The rules read the categories and parties below the document element.
  if (above.empty()) return;
  const std::optional<Name> name = names.nameOf(element);
  if (!name) return;
  VatCategories& summary = summary_;
  switch (*name) {
    case Name::cac_TaxCategory:
    case Name::cac_ClassifiedTaxCategory:
      addCategory(names, element, above, summary);
      break;
    // The text is compared untrimmed, and an element without text counts as another country.
    case Name::cbc_IdentificationCode:
      summary.countryOtherThanItaly =
          summary.countryOtherThanItaly || element.text().value_or(std::string_view()) != "IT";
      break;
    case Name::cac_AccountingSupplierParty:
      names.each(element, Path{Name::cac_Party}, [&](const xml::Element& party) {
        summary.sellerTaxId = summary.sellerTaxId || taxId(names, party, false);
        summary.sellerVatId = summary.sellerVatId || taxId(names, party, true);
      });
      break;
    // The tax schemes lie directly below this element, with no cac:Party between as for seller and
    // buyer.
    case Name::cac_TaxRepresentativeParty:
      summary.representativeVatId = summary.representativeVatId || taxId(names, element, true);
      break;
    case Name::cac_AccountingCustomerParty:
      names.each(element, Path{Name::cac_Party}, [&](const xml::Element& party) {
        summary.buyerVatId = summary.buyerVatId || taxId(names, party, true);
        summary.buyerLegalId =
            summary.buyerLegalId ||
            names.first(party, Path{Name::cac_PartyLegalEntity, Name::cbc_CompanyID});
      });
      break;
    default:
      break;
  }
}

// Has to run before the first rule asks, or the summary is read by a second walk. The reader is
// spent once finish() has moved its summary out.
void keepVatCategories(DocumentFacts& facts, VatCategoryReader& reader) {
  facts.summary<VatCategories>(DocumentSummary::vatCategories, [&] { return reader.finish(); });
}

const VatCategories& vatCategoriesOf(const Scope& scope) {
  return scope.facts.summary<VatCategories>(DocumentSummary::vatCategories,
                                            [&] { return readVatCategories(scope); });
}

}  // namespace accbridge::parser::checks
