/*
 * Gathers in one summary what an invoice says about VAT: the category codes used and where,
 * whether a country other than Italy occurs, and which registrations the parties hold. The reader
 * is fed one element at a time through see, and finish hands over the result. That feeding happens
 * either in a walk shared with others, whose reader is then kept in the document's facts, or in a
 * walk made here when the summary is asked for.
 */
#include "api/parser/checks/cii_vat_categories.h"

#include <optional>
#include <utility>

#include "api/parser/checks/ancestor_walk.h"

namespace accbridge::parser::checks {

namespace {

constexpr Name kTransaction = Name::rsm_SupplyChainTradeTransaction;
constexpr Name kAgreement = Name::ram_ApplicableHeaderTradeAgreement;
constexpr Name kSettlement = Name::ram_ApplicableHeaderTradeSettlement;

// One matching registration among several is enough. Only the scheme is compared: VA always
// counts, FC only with `orTax`, and an ID without a schemeID matches neither. The ID's own text is
// not read.
bool registration(const DocumentNames& names, const xml::Element& party, bool orTax) {
  bool found = false;
  names.each(
      party, Path{Name::ram_SpecifiedTaxRegistration, Name::ram_ID}, [&](const xml::Element& id) {
        const auto scheme = id.attribute("schemeID");
        if (scheme == std::string_view("VA") || (orTax && scheme == std::string_view("FC"))) {
          found = true;
        }
      });
  return found;
}

// The summary as one walk of its own reads it, where no reader was kept.
CiiVatCategories readCategories(const Scope& scope) {
  CiiVatCategoryReader reader;
  eachBelowWithAncestors(scope.invoice, [&](const xml::Element& element, const Ancestors& above) {
    reader.see(scope.names, element, above);
  });
  return reader.finish();
}

}  // namespace

// These are exactly the names see has a case for, so a caller may skip all other elements without
// changing the summary. A new case there needs its name here too.
const std::vector<Name>& CiiVatCategoryReader::names() {
  static const std::vector<Name> list = {
      Name::ram_CategoryCode,       Name::ram_CountryID,
      Name::ram_ApplicableTradeTax, Name::ram_CategoryTradeTax,
      Name::ram_SellerTradeParty,   Name::ram_SellerTaxRepresentativeTradeParty,
      Name::ram_BuyerTradeParty,
  };
  return list;
}

// Flags are only ever raised, so the order of calls does not matter to them; `taxes` keeps the
// order in which the elements were seen.
void CiiVatCategoryReader::see(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& above) {
  // The rules read what stands below the document element.
  if (above.empty()) return;
  // One look in the names' table per element, then only its own tests.
  const std::optional<Name> name = names.nameOf(element);
  if (!name) return;
  CiiVatCategories& s = summary_;
  switch (*name) {
    case Name::ram_CategoryCode: {
      const std::string_view text = element.text().value_or(std::string_view());
      // Codes count wherever they stand, so an S on a line raises `standard` just as one in the
      // breakdown does.
      s.splitPayment = s.splitPayment || text == "B";
      s.standard = s.standard || text == "S";
      break;
    }
    case Name::ram_CountryID:
      // An empty country element also counts as other than Italy, since its missing text is
      // compared as an empty string.
      s.countryOtherThanItaly =
          s.countryOtherThanItaly || element.text().value_or(std::string_view()) != "IT";
      break;
    case Name::ram_ApplicableTradeTax:
    case Name::ram_CategoryTradeTax: {
      const xml::Element& parent = above.back();
      TaxUse use{TaxUse::Where::other, {}};
      // A CategoryTradeTax is an allowance's or charge's whatever its parent; an
      // ApplicableTradeTax is placed by its parent, and stays `other` under any but the two
      // tested.
      if (*name == Name::ram_CategoryTradeTax) {
        use.where = TaxUse::Where::allowanceCharge;
      } else if (names.is(parent, Name::ram_SpecifiedLineTradeSettlement)) {
        use.where = TaxUse::Where::line;
      } else if (names.is(parent, kSettlement)) {
        use.where = TaxUse::Where::breakdown;
      }
      // A tax without a code leaves `codes` empty, while an empty code element adds an empty
      // entry, so the two cases stay distinct.
      for (const xml::Element child : element.children()) {
        if (names.is(child, Name::ram_CategoryCode)) {
          use.codes.push_back(child.text().value_or(std::string_view()));
        }
      }
      s.taxes.push_back(std::move(use));
      break;
    }
    case Name::ram_SellerTradeParty:
    case Name::ram_SellerTaxRepresentativeTradeParty: {
      // Ancestors run from the document element at 0 to the parent at the back. Three of them,
      // with the transaction and the header agreement last, put the party directly in the
      // agreement; the size is tested first so that the indexes exist.
      const bool atPlace =
          above.size() == 3 && names.is(above[1], kTransaction) && names.is(above[2], kAgreement);
      if (*name == Name::ram_SellerTradeParty) {
        // A seller with only an FC registration raises the VatOrTax flags but not the Vat ones;
        // one with VA raises both.
        const bool vatOrTax = registration(names, element, true);
        const bool vat = registration(names, element, false);
        s.sellerVatOrTax = s.sellerVatOrTax || vatOrTax;
        s.sellerVat = s.sellerVat || vat;
        s.sellerVatOrTaxAtPlace = s.sellerVatOrTaxAtPlace || (atPlace && vatOrTax);
        s.sellerVatAtPlace = s.sellerVatAtPlace || (atPlace && vat);
      } else {
        const bool vat = registration(names, element, false);
        s.representativeVat = s.representativeVat || vat;
        s.representativeVatAtPlace = s.representativeVatAtPlace || (atPlace && vat);
      }
      break;
    }
    case Name::ram_BuyerTradeParty:
      s.buyerVat = s.buyerVat || registration(names, element, false);
      // The presence of the legal ID is enough, whatever its text.
      s.buyerLegal = s.buyerLegal ||
                     names.first(element, Path{Name::ram_SpecifiedLegalOrganization, Name::ram_ID});
      break;
    default:
      break;
  }
}

// Files the result under the same key and type that ciiVatCategoriesOf asks for; the two must
// change together.
void keepCiiVatCategories(DocumentFacts& facts, CiiVatCategoryReader& reader) {
  facts.summary<CiiVatCategories>(DocumentSummary::ciiVatCategories,
                                  [&] { return reader.finish(); });
}

// Makes the separate walk only as the fallback for facts with no kept reader.
const CiiVatCategories& ciiVatCategoriesOf(const Scope& scope) {
  return scope.facts.summary<CiiVatCategories>(DocumentSummary::ciiVatCategories,
                                               [&] { return readCategories(scope); });
}

}  // namespace accbridge::parser::checks
