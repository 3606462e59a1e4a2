/*
 * Checks a VAT breakdown three ways: its base against the lines, charges and allowances of its
 * category, its VAT amount against zero or against base times rate, and its exemption reason as
 * required or not allowed. A table holds one row per category, which picks the kind of test and
 * carries the rule ids and messages. Three function templates take the row's index, and each
 * passes a breakdown of another category at once, so a breakdown is judged by its own row alone.
 * The checks share no state; what they find wrong goes out through `why`.
 */
#include "api/parser/checks/vat_breakdown_rules.h"

#include <array>
#include <optional>
#include <string>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/double_values.h"
#include "api/parser/checks/term_values.h"
#include "api/parser/checks/vat_categories.h"

namespace accbridge::parser::checks {

namespace {

using Optional = std::optional<Decimal>;

// How a category's breakdown base is checked.
enum class BaseTest : std::uint8_t {
  // Equal to the lines', charges' and allowances' amounts of the category.
  exact,
  // Within one unit of those of the category and of each rate of the
  // breakdown, on an invoice that has such a line or any allowance or
  // charge of them.
  perRateWhenUsed,
  // Within one unit of those of the category and of each rate.
  perRate,
};

// How its VAT amount is checked.
enum class VatTest : std::uint8_t { zero, rate };

struct Category {
  const char* code;
  BaseTest base;
  VatTest vat;
  bool exemptionReason;  // required (true) or not allowed (false)
  // Position 0 of both arrays belongs to the base check, 1 to the VAT amount and 2 to the
  // exemption reason. appendAll pairs them with the functions by position alone, so a swapped
  // entry would report the wrong rule.
  std::array<const char*, 3> ids;
  std::array<const char*, 3> descriptions;
};

// In the artefact's order of categories.
constexpr std::array<Category, 9> kCategories = {{
    {"AE",
     BaseTest::exact,
     VatTest::zero,
     true,
     {"BR-AE-08", "BR-AE-09", "BR-AE-10"},
     {"Osnovica prijenosa porezne obveze (BT-116) nije zbroj neto iznosa stavaka i troškova "
      "umanjen za popuste te kategorije ('AE').",
      "Iznos PDV-a uz prijenos porezne obveze (kategorija 'AE') mora biti 0.",
      "Rekapitulacija prijenosa porezne obveze (kategorija 'AE') nema razlog oslobođenja "
      "(BT-120) ni njegovu šifru (BT-121)."}},
    {"E",
     BaseTest::exact,
     VatTest::zero,
     true,
     {"BR-E-08", "BR-E-09", "BR-E-10"},
     {"Osnovica oslobođenja od PDV-a (BT-116) nije zbroj neto iznosa stavaka i troškova umanjen "
      "za popuste te kategorije ('E').",
      "Iznos PDV-a uz oslobođenje (kategorija 'E') mora biti 0.",
      "Rekapitulacija oslobođenja od PDV-a (kategorija 'E') nema razlog oslobođenja (BT-120) ni "
      "njegovu šifru (BT-121)."}},
    {"G",
     BaseTest::exact,
     VatTest::zero,
     true,
     {"BR-G-08", "BR-G-09", "BR-G-10"},
     {"Osnovica izvoza izvan EU (BT-116) nije zbroj neto iznosa stavaka i troškova umanjen za "
      "popuste te kategorije ('G').",
      "Iznos PDV-a uz izvoz izvan EU (kategorija 'G') mora biti 0.",
      "Rekapitulacija izvoza izvan EU (kategorija 'G') nema razlog oslobođenja (BT-120) ni "
      "njegovu šifru (BT-121)."}},
    {"K",
     BaseTest::exact,
     VatTest::zero,
     true,
     {"BR-IC-08", "BR-IC-09", "BR-IC-10"},
     {"Osnovica isporuke unutar EU (BT-116) nije zbroj neto iznosa stavaka i troškova umanjen "
      "za popuste te kategorije ('K').",
      "Iznos PDV-a uz isporuku unutar EU (kategorija 'K') mora biti 0.",
      "Rekapitulacija isporuke unutar EU (kategorija 'K') nema razlog oslobođenja (BT-120) ni "
      "njegovu šifru (BT-121)."}},
    {"L",
     BaseTest::perRate,
     VatTest::rate,
     false,
     {"BR-AF-08", "BR-AF-09", "BR-AF-10"},
     {"Osnovica poreza IGIC (BT-116) nije zbroj neto iznosa stavaka i troškova umanjen za "
      "popuste te kategorije ('L') i stope.",
      "Iznos poreza IGIC (BT-117) ne odgovara osnovici (BT-116) i stopi (BT-119).",
      "Rekapitulacija poreza IGIC (kategorija 'L') ne smije imati razlog oslobođenja (BT-120) "
      "ni njegovu šifru (BT-121)."}},
    {"M",
     BaseTest::perRate,
     VatTest::rate,
     false,
     {"BR-AG-08", "BR-AG-09", "BR-AG-10"},
     {"Osnovica poreza IPSI (BT-116) nije zbroj neto iznosa stavaka i troškova umanjen za "
      "popuste te kategorije ('M') i stope.",
      "Iznos poreza IPSI (BT-117) ne odgovara osnovici (BT-116) i stopi (BT-119).",
      "Rekapitulacija poreza IPSI (kategorija 'M') ne smije imati razlog oslobođenja (BT-120) "
      "ni njegovu šifru (BT-121)."}},
    {"O",
     BaseTest::exact,
     VatTest::zero,
     true,
     {"BR-O-08", "BR-O-09", "BR-O-10"},
     {"Osnovica isporuke izvan sustava PDV-a (BT-116) nije zbroj neto iznosa stavaka i troškova "
      "umanjen za popuste te kategorije ('O').",
      "Iznos PDV-a uz isporuku izvan sustava PDV-a (kategorija 'O') mora biti 0.",
      "Rekapitulacija isporuke izvan sustava PDV-a (kategorija 'O') nema razlog oslobođenja "
      "(BT-120) ni njegovu šifru (BT-121)."}},
    {"S",
     BaseTest::perRateWhenUsed,
     VatTest::rate,
     false,
     {"BR-S-08", "BR-S-09", "BR-S-10"},
     {"Osnovica standardne stope (BT-116) nije zbroj neto iznosa stavaka i troškova umanjen za "
      "popuste te kategorije ('S') i stope.",
      "Iznos PDV-a standardne stope (BT-117) ne odgovara osnovici (BT-116) i stopi (BT-119).",
      "Rekapitulacija standardne stope (kategorija 'S') ne smije imati razlog oslobođenja "
      "(BT-120) ni njegovu šifru (BT-121)."}},
    {"Z",
     BaseTest::exact,
     VatTest::zero,
     false,
     {"BR-Z-08", "BR-Z-09", "BR-Z-10"},
     {"Osnovica nulte stope (BT-116) nije zbroj neto iznosa stavaka i troškova umanjen za "
      "popuste te kategorije ('Z').",
      "Iznos PDV-a uz nultu stopu (kategorija 'Z') mora biti 0.",
      "Rekapitulacija nulte stope (kategorija 'Z') ne smije imati razlog oslobođenja (BT-120) "
      "ni njegovu šifru (BT-121)."}},
}};

// Whether the breakdown's category has the code (normalize-space(cbc:ID)),
// as read once per document for every tax category.
bool isCategory(const Scope& scope, std::uint8_t code) {
  // Both sides are code indexes, not texts, so the many checks run on one breakdown compare
  // numbers instead of reading its cbc:ID again.
  return vatCategoriesOf(scope).codeOf(scope.node) == code;
}

// The breakdown's term (../name) as a decimal.
Optional breakdownDecimal(const Scope& scope, Name name, const char* label) {
  // The node is the tax category, while the amounts stand beside it, so they are looked up from
  // the parent. A missing parent or element gives nullopt, which baseKept's exact test and vatKept
  // count as a broken rule.
  if (!scope.parent) return std::nullopt;
  const auto element = scope.names.child(*scope.parent, name);
  if (!element) return std::nullopt;
  return castDecimal(*element, label);
}

// [path/normalize-space(cbc:ID) = code]: any category below `from` of the
// code; [path/xs:decimal(cbc:Percent) = rate]: any of the rate.
bool anyOfCode(const Scope& scope, const xml::Element& from, const Path& path, const char* code) {
  // The flag is only ever set, so one matching category among several is enough. A category
  // without a cbc:ID matches no code.
  bool found = false;
  scope.names.each(from, path, [&](const xml::Element& category) {
    const auto id = scope.names.child(category, Name::cbc_ID);
    if (id && collapsedIs(id->text().value_or(std::string_view()), code)) found = true;
  });
  return found;
}
bool anyOfRate(const Scope& scope, const xml::Element& from, const Path& path,
               const Decimal& rate) {
  // A category without a percent matches no rate, not even 0.
  bool found = false;
  scope.names.each(from, path, [&](const xml::Element& category) {
    if (const auto percent = scope.names.child(category, Name::cbc_Percent)) {
      if (castDecimal(*percent, "BT-152") == rate) found = true;
    }
  });
  return found;
}

// Lines keep their VAT category under the item; allowances and charges hold theirs directly.
const Path kLineCategory{Name::cac_Item, Name::cac_ClassifiedTaxCategory};
const Path kCategory{Name::cac_TaxCategory};

bool lineMatches(const Scope& scope, const xml::Element& line, const char* code,
                 const Optional& rate) {
  // Code and rate are looked for apart, so a line with one category 'S' at 25 and another 'Z' at 0
  // also matches 'S' with rate 0. Without a rate, as in the exact test, the code alone decides.
  return anyOfCode(scope, line, kLineCategory, code) &&
         (!rate || anyOfRate(scope, line, kLineCategory, *rate));
}

bool allowanceChargeMatches(const Scope& scope, const xml::Element& item, const char* code,
                            const Optional& rate) {
  return anyOfCode(scope, item, kCategory, code) &&
         (!rate || anyOfRate(scope, item, kCategory, *rate));
}

// What the invoice's own lines (invoice lines or credit note lines) of the
// category (and rate) make, with its charges added and its allowances taken
// off: sum(../../../line[...]/xs:decimal(net)) + sum(charges) - sum(allowances).
Decimal categorySum(const Scope& scope, Name lineName, const char* code, const Optional& rate) {
  Decimal sum;
  // Only the invoice's direct children count, so an allowance inside a line is not taken off here.
  // Lines of 100 and 50 with a charge of 10 and an allowance of 20 make 140; when nothing matches,
  // the sum stays 0.
  for (const xml::Element child : scope.invoice.children()) {
    if (scope.names.is(child, lineName)) {
      if (!lineMatches(scope, child, code, rate)) continue;
      if (const auto net = scope.names.child(child, Name::cbc_LineExtensionAmount)) {
        sum = sum + castDecimal(*net, "BT-131");
      }
    } else if (scope.names.is(child, Name::cac_AllowanceCharge)) {
      // Two flags, because an element may hold no indicator, which leaves both false and skips it,
      // or two that differ, which sets both: its amount is then added and taken off, and the sum
      // stays as it was.
      bool charge = false;
      bool allowance = false;
      scope.names.each(child, Path{Name::cbc_ChargeIndicator}, [&](const xml::Element& indicator) {
        (castBoolean(indicator, "BT-92/BT-99 oznaka terećenja") ? charge : allowance) = true;
      });
      if ((!charge && !allowance) || !allowanceChargeMatches(scope, child, code, rate)) continue;
      const auto amount = scope.names.child(child, Name::cbc_Amount);
      if (!amount) continue;
      const Decimal value = castDecimal(*amount, "BT-92/BT-99");
      if (charge) sum = sum + value;
      if (allowance) sum = sum - value;
    }
  }
  return sum;
}

// Asks only for the kind of line, whatever its category or rate.
bool anyLine(const Scope& scope, Name lineName) {
  for (const xml::Element& line : scope.lines) {
    if (scope.names.is(line, lineName)) return true;
  }
  return false;
}

// //line[category and rate] or //cac:AllowanceCharge[category and rate]:
// one of them anywhere in the document.
bool usedAnywhere(const Scope& scope, Name lineName, const char* code, const Decimal& rate) {
  for (const xml::Element& line : scope.lines) {
    if (scope.names.is(line, lineName) && lineMatches(scope, line, code, rate)) return true;
  }
  // This search goes to any depth, while categorySum adds only the invoice's own children. A match
  // found deeper makes the test apply without adding to the sum. It also does not depend on
  // `lineName`, so one match here makes both kinds of line apply.
  for (const xml::Element element : scope.invoice.descendants()) {
    if (scope.names.is(element, Name::cac_AllowanceCharge) &&
        allowanceChargeMatches(scope, element, code, rate)) {
      return true;
    }
  }
  return false;
}

// ../xs:decimal(cbc:TaxableAmount -/+ 1) < sum and > sum: the base taken one
// unit either way as a double, each end cast back to a decimal.
bool withinOneOfBase(const Scope& scope, const Decimal& sum) {
  if (!scope.parent) return false;
  const auto base = scope.names.child(*scope.parent, Name::cbc_TaxableAmount);
  if (!base) return false;
  const double value = castDouble(*base, "BT-116");
  // Both ends are excluded: a base of 100 accepts a sum of 100.99, but neither 101 nor 99.
  return decimalBetweenDoubles(value - 1, sum, value + 1, "BT-116");
}

// Tries invoice lines, then credit note lines, and the first kind whose sum agrees with the base
// keeps the rule. Each kind that fails rewrites `why`, so it tells of the last one tried; when no
// kind applies, the rule breaks and `why` is left as it came.
template <std::size_t index>
bool baseKept(const Scope& scope, std::string& why) {
  constexpr const Category& category = kCategories[index];
  constexpr std::uint8_t categoryCode = vatCategoryCodeIndex(category.code);
  if (!isCategory(scope, categoryCode)) return true;
  const Name lines[] = {Name::cac_InvoiceLine, Name::cac_CreditNoteLine};
  if (category.base == BaseTest::exact) {
    for (const Name line : lines) {
      // Without this, a kind of line the document does not have would be summed as charges less
      // allowances alone, and a base equal to that would pass.
      if (!anyLine(scope, line)) continue;
      const Optional base = breakdownDecimal(scope, Name::cbc_TaxableAmount, "BT-116");
      const Decimal sum = categorySum(scope, line, category.code, std::nullopt);
      // No tolerance here: for a sum of 140, a base of 140.01 breaks the rule. A breakdown whose
      // category nothing in the invoice uses needs a base of 0.
      if (base && *base == sum) return true;
      why = "BT-116 je " + (base ? base->toString() : std::string("(nema)")) + ", a treba biti " +
            sum.toString();
    }
    return false;
  }
  // every $rate in xs:decimal(cbc:Percent) satisfies ...
  const auto percent = scope.names.child(scope.node, Name::cbc_Percent);
  // With no percent there is no rate to test, so the base rule holds. For the categories that get
  // this far, vatKept is the check that breaks on a missing percent.
  if (!percent) return true;
  const Decimal rate = castDecimal(*percent, "BT-119");
  for (const Name line : lines) {
    // 'L' and 'M' are tested as soon as the document has a line of this kind. 'S' needs a line of
    // this kind, or any allowance or charge, with its code and rate.
    const bool applies = category.base == BaseTest::perRate
                             ? anyLine(scope, line)
                             : usedAnywhere(scope, line, category.code, rate);
    if (!applies) continue;
    // Summed for this rate alone, so with 'S' at both 25 and 13, each breakdown is compared with
    // its own share of the amounts.
    const Decimal sum = categorySum(scope, line, category.code, rate);
    if (withinOneOfBase(scope, sum)) return true;
    why = "Zbroj je " + sum.toString();
  }
  return false;
}

template <std::size_t index>
bool vatKept(const Scope& scope, std::string& why) {
  constexpr const Category& category = kCategories[index];
  constexpr std::uint8_t categoryCode = vatCategoryCodeIndex(category.code);
  if (!isCategory(scope, categoryCode)) return true;
  const Optional amount = breakdownDecimal(scope, Name::cbc_TaxAmount, "BT-117");
  if (category.vat == VatTest::zero) {
    // A missing amount breaks the rule just as one other than zero does, and `why` then shows
    // "(nema)" in its place.
    if (amount && amount->isZero()) return true;
    why = "BT-117 je " + (amount ? amount->toString() : std::string("(nema)"));
    return false;
  }
  const Optional base = breakdownDecimal(scope, Name::cbc_TaxableAmount, "BT-116");
  const auto percent = scope.names.child(scope.node, Name::cbc_Percent);
  // All three values are needed to work out the VAT, so a missing one breaks the rule, with `why`
  // left as it came.
  if (!amount || !base || !percent) return false;
  const Decimal rate = castDecimal(*percent, "BT-119");
  // A base of 99.99 at 25 gives 99.99 * 0.25 = 24.9975, rounded to 25.00. Signs are dropped here
  // and from the amount below, so a base of -99.99 leads to the same expected value.
  const Decimal expected = (base->abs() * rate.scaledByPowerOfTen(-2)).roundedToCents();
  const Decimal one = Decimal::fromInteger(1);
  // Less than one unit of difference is accepted: for 25.00 expected, 24.01 and 25.99 pass, while
  // 24.00 and 26.00 do not.
  if (amount->abs() - one < expected && amount->abs() + one > expected) return true;
  why = "BT-117 je " + amount->toString() + ", a treba biti " + expected.toString();
  return false;
}

template <std::size_t index>
bool exemptionKept(const Scope& scope, std::string&) {
  constexpr const Category& category = kCategories[index];
  constexpr std::uint8_t categoryCode = vatCategoryCodeIndex(category.code);
  if (!isCategory(scope, categoryCode)) return true;
  // Only the presence of either element counts; its text is not read, so an empty reason is also a
  // given one. The result must equal the row's flag: true for 'AE', false for 'S'.
  const bool given = scope.names.child(scope.node, Name::cbc_TaxExemptionReason) ||
                     scope.names.child(scope.node, Name::cbc_TaxExemptionReasonCode);
  return given == category.exemptionReason;
}

template <std::size_t... index>
void appendAll(std::vector<Rule>& rules, std::index_sequence<index...>) {
  // A check receives just a scope and a string, so the category has to come in as a template
  // argument. The expansion makes one row of three functions per index, in the order of `ids` and
  // `descriptions`.
  const std::array<std::array<Check, 3>, sizeof...(index)> checks = {
      {{&baseKept<index>, &vatKept<index>, &exemptionKept<index>}...}};
  // Rules go in category by category, three at a time: BR-AE-08, -09 and -10 first, BR-Z-10 last,
  // 27 in all.
  for (std::size_t i = 0; i < kCategories.size(); ++i) {
    for (std::size_t rule = 0; rule < 3; ++rule) {
      rules.push_back({kCategories[i].ids[rule], Level::error, Context::breakdownVatCategory,
                       checks[i][rule], kCategories[i].descriptions[rule]});
    }
  }
}

}  // namespace

void appendVatBreakdownRules(std::vector<Rule>& rules) {
  // The indexes come from the table's size, so a new row, with the array's length raised to fit,
  // brings its three rules without a change here.
  appendAll(rules, std::make_index_sequence<kCategories.size()>());
}

}  // namespace accbridge::parser::checks
