#include "api/parser/checks/vat_categories.h"

#include "api/parser/checks/ancestor_walk.h"
#include "api/parser/checks/binding.h"
#include "api/parser/checks/term_values.h"

namespace accbridge::parser::checks {

namespace {

bool ofVatScheme(const DocumentNames& names, const xml::Element& element) {
  bool vat = false;
  names.each(element, Path{Name::cac_TaxScheme, Name::cbc_ID}, [&](const xml::Element& id) {
    if (collapsedUpper(id.text().value_or(std::string_view())) == "VAT") vat = true;
  });
  return vat;
}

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
    if (names.child(scheme, Name::cbc_CompanyID) && (!vatOnly || ofVatScheme(names, scheme))) {
      found = true;
    }
  });
  return found;
}

void addCategory(const DocumentNames& names, const xml::Element& element, const Ancestors& above,
                 VatCategories& summary) {
  CategoryUse use;
  use.line = names.is(element, Name::cac_ClassifiedTaxCategory);
  if (!use.line && !above.empty() && names.is(above.back(), Name::cac_AllowanceCharge)) {
    use.allowanceCharge = true;
    const auto indicator = indicatorOf(names, above.back());
    use.allowance = indicator == false;
    use.charge = indicator == true;
    use.onInvoice = above.size() == 2;
  }
  use.breakdown = !use.line && above.size() == 3 && names.is(above[1], Name::cac_TaxTotal) &&
                  names.is(above[2], Name::cac_TaxSubtotal);
  use.vat = ofVatScheme(names, element);
  if (const auto id = names.child(element, Name::cbc_ID)) {
    const std::string_view text = id->text().value_or(std::string_view());
    use.written = vatCategoryCodeIndex(text);
    use.code = vatCategoryCodeIndex(collapsed(text));
  }
  for (const xml::Element child : element.children()) {
    if (!names.is(child, Name::cbc_ID)) continue;
    const std::string_view text = child.text().value_or(std::string_view());
    use.writtenB = use.writtenB || text == "B";
    use.writtenS = use.writtenS || text == "S";
  }
  summary.uses.push_back(std::move(use));
}

// One walk over the document, keeping the elements above each element.
VatCategories readVatCategories(const Scope& scope) {
  VatCategories summary;
  const DocumentNames& names = scope.names;
  eachBelowWithAncestors(scope.invoice, [&](const xml::Element& element, const Ancestors& above) {
    if (names.is(element, Name::cac_TaxCategory) ||
        names.is(element, Name::cac_ClassifiedTaxCategory)) {
      addCategory(names, element, above, summary);
    } else if (names.is(element, Name::cbc_IdentificationCode)) {
      summary.countryOtherThanItaly =
          summary.countryOtherThanItaly || element.text().value_or(std::string_view()) != "IT";
    } else if (names.is(element, Name::cac_AccountingSupplierParty)) {
      names.each(element, Path{Name::cac_Party}, [&](const xml::Element& party) {
        summary.sellerTaxId = summary.sellerTaxId || taxId(names, party, false);
        summary.sellerVatId = summary.sellerVatId || taxId(names, party, true);
      });
    } else if (names.is(element, Name::cac_TaxRepresentativeParty)) {
      summary.representativeVatId = summary.representativeVatId || taxId(names, element, true);
    } else if (names.is(element, Name::cac_AccountingCustomerParty)) {
      names.each(element, Path{Name::cac_Party}, [&](const xml::Element& party) {
        summary.buyerVatId = summary.buyerVatId || taxId(names, party, true);
        summary.buyerLegalId =
            summary.buyerLegalId ||
            names.first(party, Path{Name::cac_PartyLegalEntity, Name::cbc_CompanyID});
      });
    }
  });
  return summary;
}

}  // namespace

std::uint8_t vatCategoryCodeIndex(std::string_view code) {
  static constexpr std::string_view kCodes[] = {"AE", "E", "G", "K", "L", "M", "O", "S", "Z"};
  for (std::uint8_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i) {
    if (kCodes[i] == code) return i;
  }
  return kOtherCode;
}

const VatCategories& vatCategoriesOf(const Scope& scope) {
  return scope.facts.summary<VatCategories>(DocumentSummary::vatCategories,
                                            [&] { return readVatCategories(scope); });
}

}  // namespace accbridge::parser::checks
