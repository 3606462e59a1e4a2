#pragma once

// The tax categories of an invoice or credit note and the parties' tax
// identifiers, read in one pass over the document the first time a rule
// asks, for the VAT category rules that look at the whole document.

#include <cstdint>
#include <string_view>
#include <vector>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

constexpr std::uint8_t kOtherCode = 0xFF;

// The codes the category rules compare with, and the index of one.
std::uint8_t vatCategoryCodeIndex(std::string_view code);

// Each tax category of the document (cac:TaxCategory and
// cac:ClassifiedTaxCategory), read once: where it is, its code and whether
// it is of the VAT scheme.
struct CategoryUse {
  bool line = false;             // a cac:ClassifiedTaxCategory, anywhere
  bool allowanceCharge = false;  // below a cac:AllowanceCharge, anywhere
  bool allowance = false;        // ... whose indicator is false
  bool charge = false;           // ... whose indicator is true
  bool onInvoice = false;        // ... which is the invoice's own
  bool breakdown = false;        // /*/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory
  bool vat = false;
  // normalize-space(cbc:ID) and cbc:ID as written, each as its index in
  // vatCategoryCodeIndex(), or kOtherCode for any other text or none.
  std::uint8_t code = kOtherCode;
  std::uint8_t written = kOtherCode;
  bool writtenB = false;  // any cbc:ID that is 'B' as written (split payment)
  bool writtenS = false;  // ... 'S'
};

struct VatCategories {
  std::vector<CategoryUse> uses;
  // //cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme/cbc:CompanyID,
  // of any scheme and of the VAT scheme; the same of the tax representative
  // and the buyer (VAT scheme), and the buyer's legal registration.
  bool sellerTaxId = false;
  bool sellerVatId = false;
  bool representativeVatId = false;
  bool buyerVatId = false;
  bool buyerLegalId = false;
  // //cbc:IdentificationCode != 'IT': a country code other than Italy's.
  bool countryOtherThanItaly = false;
};

const VatCategories& vatCategoriesOf(const Scope& scope);

}  // namespace accbridge::parser::checks
