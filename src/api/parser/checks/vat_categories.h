#pragma once

// The tax categories of an invoice or credit note and the parties' tax
// identifiers, read in one pass over the document the first time a rule
// asks, for the VAT category rules that look at the whole document.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks {

constexpr std::uint8_t kOtherCode = 0xFF;

// The codes the category rules compare with, and the index of one.
constexpr std::uint8_t vatCategoryCodeIndex(std::string_view code) {
  constexpr std::string_view kCodes[] = {"AE", "E", "G", "K", "L", "M", "O", "S", "Z"};
  for (std::uint8_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i) {
    if (kCodes[i] == code) return i;
  }
  return kOtherCode;
}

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

// Which tax categories a rule's path selects.
enum class Where : std::uint8_t {
  line,              // //cac:ClassifiedTaxCategory
  allowanceCharge,   // //cac:AllowanceCharge/cac:TaxCategory
  allowance,         // //cac:AllowanceCharge[cbc:ChargeIndicator = false()]/cac:TaxCategory
  charge,            // ... true()
  invoiceAllowance,  // (/ubl:Invoice|/cn:CreditNote)/cac:AllowanceCharge[... false()]/...
  invoiceCharge,
  anyTaxCategory,  // //cac:TaxCategory
  breakdown,       // cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory
  count
};

// How a rule's path compares a category's code.
enum class Match : std::uint8_t {
  collapsed,          // [normalize-space(cbc:ID) = code]
  written,            // [cbc:ID = code]
  collapsedNotEqual,  // [normalize-space(cbc:ID) != code]
};

// How many of a document's tax categories each selection of the rules
// holds, counted once when the document is read: the rules that compare the
// categories used with the breakdowns ask dozens of times per document.
class CategoryCounts {
 public:
  void add(const CategoryUse& use);
  // How many categories at `where` (of the VAT scheme only, when `vat`)
  // match the code, given as its index in vatCategoryCodeIndex().
  std::size_t count(Where where, bool vat, Match match, std::uint8_t code) const;

 private:
  static constexpr std::size_t kCodes = 10;  // the known codes and any other
  using ByCode = std::array<std::uint32_t, kCodes>;
  // [where][vat]: by the code white space collapsed, by the code as
  // written, and all of them.
  struct Counts {
    ByCode collapsed{};
    ByCode written{};
    std::uint32_t all = 0;
  };
  std::array<std::array<Counts, 2>, static_cast<std::size_t>(Where::count)> counts_{};
};

struct VatCategories {
  std::vector<CategoryUse> uses;
  CategoryCounts counts;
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
  // By element index, each tax category's code as CategoryUse::code holds
  // it, kOtherCode for every other element: the rules of all nine
  // categories ask it of each line's, allowance's, charge's and breakdown's
  // category.
  std::vector<std::uint8_t> codeAt;
  std::uint8_t codeOf(const xml::Element& category) const {
    return category.index() < codeAt.size() ? codeAt[category.index()] : kOtherCode;
  }
};

// Reads the summary from the elements as a walk over the document meets
// them, given the elements above each: the model pattern's walk hands it
// every element of these names, so that the summary costs no walk of its
// own.
class VatCategoryReader {
 public:
  static const std::vector<Name>& names();
  void see(const DocumentNames& names, const xml::Element& element, const Ancestors& above);
  VatCategories finish() { return std::move(summary_); }

 private:
  VatCategories summary_;
};

// The document's summary: as a reader kept it (keepVatCategories), or read
// on first use.
const VatCategories& vatCategoriesOf(const Scope& scope);
void keepVatCategories(DocumentFacts& facts, VatCategoryReader& reader);

}  // namespace accbridge::parser::checks
