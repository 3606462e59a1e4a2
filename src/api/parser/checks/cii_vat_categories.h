#pragma once

// The cross-industry invoice's taxes and parties as its VAT category rules
// read the whole document: each tax with category codes and where it
// stands, the parties' registrations, and a few codes anywhere.

#include <cstdint>
#include <string_view>
#include <vector>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

// A tax of the document with category codes, read once: where it is and
// its codes as written.
struct TaxUse {
  enum class Where : std::uint8_t { line, breakdown, allowanceCharge, other } where;
  std::vector<std::string_view> codes;
};

struct CiiVatCategories {
  std::vector<TaxUse> taxes;
  // The seller's VAT (or, with 'FC', tax) registration at its place in the
  // agreement and anywhere; the representative's VAT registration at its
  // place and anywhere; the buyer's VAT registration and legal
  // organisation anywhere.
  bool sellerVatOrTaxAtPlace = false;
  bool sellerVatAtPlace = false;
  bool sellerVatOrTax = false;
  bool sellerVat = false;
  bool representativeVatAtPlace = false;
  bool representativeVat = false;
  bool buyerVat = false;
  bool buyerLegal = false;
  // //ram:CategoryCode = 'B', = 'S', //ram:CountryID != 'IT', as written.
  bool splitPayment = false;
  bool standard = false;
  bool countryOtherThanItaly = false;
};

// Reads the summary from the elements as a walk over the document meets
// them, given the elements above each: the model pattern's walk hands it
// every element of these names, so that the summary costs no walk of its
// own.
class CiiVatCategoryReader {
 public:
  static const std::vector<Name>& names();
  void see(const DocumentNames& names, const xml::Element& element, const Ancestors& above);
  CiiVatCategories finish() { return std::move(summary_); }

 private:
  CiiVatCategories summary_;
};

// The document's summary: as a reader kept it (keepCiiVatCategories), or
// read on first use.
const CiiVatCategories& ciiVatCategoriesOf(const Scope& scope);
void keepCiiVatCategories(DocumentFacts& facts, CiiVatCategoryReader& reader);

}  // namespace accbridge::parser::checks
