#include "api/parser/checks/vat_category_rules.h"

#include <array>
#include <string>
#include <utility>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/term_values.h"
#include "api/parser/checks/vat_categories.h"

namespace accbridge::parser::checks {

namespace {

// What a category asks of the rate of a line, an allowance or a charge.
enum class RateTest {
  positive,     // (rate) > 0, compared as a number
  zero,         // xs:decimal(rate) = 0
  absent,       // not(rate)
  nonNegative,  // (rate) >= 0, compared as a number
};

struct Category {
  const char* code;  // BT-151, BT-95, BT-102
  RateTest rate;
  // The rule ids for a line, an allowance and a charge.
  std::array<const char*, 3> ids;
  // What breaking them means.
  const char* description;
};

// In the artefact's order of categories.
constexpr std::array<Category, 9> kCategories = {{
    {"AE",
     RateTest::zero,
     {"BR-AE-05", "BR-AE-06", "BR-AE-07"},
     "Kod prijenosa porezne obveze (kategorija 'AE') stopa PDV-a mora biti 0."},
    {"E",
     RateTest::zero,
     {"BR-E-05", "BR-E-06", "BR-E-07"},
     "Kod oslobođenja od PDV-a (kategorija 'E') stopa PDV-a mora biti 0."},
    {"G",
     RateTest::zero,
     {"BR-G-05", "BR-G-06", "BR-G-07"},
     "Kod izvoza izvan EU (kategorija 'G') stopa PDV-a mora biti 0."},
    {"K",
     RateTest::zero,
     {"BR-IC-05", "BR-IC-06", "BR-IC-07"},
     "Kod isporuke unutar EU (kategorija 'K') stopa PDV-a mora biti 0."},
    {"L",
     RateTest::nonNegative,
     {"BR-AF-05", "BR-AF-06", "BR-AF-07"},
     "Kod poreza IGIC (kategorija 'L') stopa mora postojati i ne smije biti negativna."},
    {"M",
     RateTest::nonNegative,
     {"BR-AG-05", "BR-AG-06", "BR-AG-07"},
     "Kod poreza IPSI (kategorija 'M') stopa mora postojati i ne smije biti negativna."},
    {"O",
     RateTest::absent,
     {"BR-O-05", "BR-O-06", "BR-O-07"},
     "Kod isporuke izvan sustava PDV-a (kategorija 'O') ne smije biti stope PDV-a."},
    {"S",
     RateTest::positive,
     {"BR-S-05", "BR-S-06", "BR-S-07"},
     "Kod standardne stope (kategorija 'S') stopa PDV-a mora biti veća od 0."},
    {"Z",
     RateTest::zero,
     {"BR-Z-05", "BR-Z-06", "BR-Z-07"},
     "Kod nulte stope (kategorija 'Z') stopa PDV-a mora biti 0."},
}};

constexpr std::array<Context, 3> kPlaces = {Context::lineVatCategory, Context::allowanceVatCategory,
                                            Context::chargeVatCategory};

// The rule applies to the context's category when its code (cbc:ID), white
// space collapsed, is the category's: read once per document for every tax
// category, as the nine categories' rules each ask it of every line.
bool isCategory(const Scope& scope, std::uint8_t code) {
  return vatCategoriesOf(scope).codeOf(scope.node) == code;
}

template <std::size_t index>
bool rateKept(const Scope& scope, std::string& why) {
  constexpr const Category& category = kCategories[index];
  constexpr std::uint8_t categoryCode = vatCategoryCodeIndex(category.code);
  if (!isCategory(scope, categoryCode)) return true;
  const Term& rate = scope.binding.terms().categoryRate;
  switch (category.rate) {
    case RateTest::absent:
      return !termExists(scope, scope.node, rate);
    case RateTest::zero: {
      const auto value = termDecimal(scope, scope.node, rate, "BT-152");
      if (value && value->isZero()) return true;
      why = "Stopa: " + (value ? value->toString() : std::string("(nema)"));
      return false;
    }
    case RateTest::positive:
    case RateTest::nonNegative: {
      bool kept = false;
      eachOfTerm(scope, scope.node, rate, [&](const xml::Element& percent) {
        const int sign = compareWithZero(percent, "BT-152");
        if (sign == 1 || (sign == 0 && category.rate == RateTest::nonNegative)) kept = true;
      });
      return kept;
    }
  }
  return true;
}

template <std::size_t... index>
constexpr std::array<Check, sizeof...(index)> checksOf(std::index_sequence<index...>) {
  return {&rateKept<index>...};
}

constexpr auto kChecks = checksOf(std::make_index_sequence<kCategories.size()>());

}  // namespace

void appendVatCategoryRules(std::vector<Rule>& rules) {
  for (std::size_t i = 0; i < kCategories.size(); ++i) {
    // The artefact lists each category's allowance, charge and line rules
    // in that order.
    for (const std::size_t place : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
      rules.push_back({kCategories[i].ids[place], Level::error, kPlaces[place], kChecks[i],
                       kCategories[i].description});
    }
  }
}

}  // namespace accbridge::parser::checks
