/*
 * Checks the EN 16931 model rules and builds the catalogue that lists them. Each entry joins an
 * identifier, a level, the context it runs on, a check and a message; ModelPattern::run calls the
 * check with a Scope whose node is the element of that context. A check returns true when the rule
 * is kept, and may leave in `why` the detail that is added to the message. Elements are mostly
 * reached through the binding's terms, and amounts are computed as exact decimals that may be
 * absent. A NotANumber thrown during a check makes the rule broken, with the error's text as the
 * detail.
 */
#include "api/parser/checks/model_rules.h"

#include "api/parser/checks/binding.h"
#include "api/parser/checks/line_and_party_rules.h"
#include "api/parser/checks/term_values.h"
#include "api/parser/checks/vat_breakdown_rules.h"
#include "api/parser/checks/vat_category_invoice_rules.h"
#include "api/parser/checks/vat_category_rules.h"

namespace accbridge::parser::checks {

namespace {

using Optional = std::optional<Decimal>;

const Terms& termsOf(const Scope& scope) { return scope.binding.terms(); }

// Sums and differences of values that may be absent: as in the rules' path
// expressions, an absent operand makes the whole absent, and an absent value
// equals nothing.
Optional plus(const Optional& a, const Optional& b) {
  // Absence must carry through: treating a missing operand as 0 would let a total pass although
  // one of its parts is not there.
  if (!a || !b) return std::nullopt;
  return *a + *b;
}
Optional minus(const Optional& a, const Optional& b) {
  if (!a || !b) return std::nullopt;
  return *a - *b;
}
Optional cents(const Optional& a) {
  // Rounding keeps absence too, so cents(minus(a, b)) can be written without testing either
  // operand first.
  if (!a) return std::nullopt;
  return a->roundedToCents();
}
// Two absent values are not equal either. A rule that accepts a missing total therefore has to say
// so itself, as documentAllowanceOrChargeTotal does.
bool equal(const Optional& a, const Optional& b) { return a && b && *a == *b; }

// The placeholder keeps a message readable when a value is missing, as in "BT-106 je (nema), a
// treba biti ...".
std::string shown(const Optional& value) { return value ? value->toString() : "(nema)"; }

// "found X, expected Y" in the project's words.
void explain(std::string& why, const char* term, const Optional& found, const Optional& expected) {
  // Assigns, so whatever `why` held before is replaced. No full stop is written at the end, since
  // ModelPattern::run adds one after the detail.
  why = term;
  why += " je ";
  why += shown(found);
  why += ", a treba biti ";
  why += shown(expected);
}

// The term is a template argument, so filled<&Terms::lineId> is by itself a function with the
// signature of a check, and a table entry can name it directly without a lambda.
template <Term Terms::*term>
bool filled(const Scope& scope, std::string&) {
  return termFilled(scope, scope.node, termsOf(scope).*term);
}

// Asks termExists where `filled` asks termFilled. The table picks one of the two for each rule,
// and exchanging them changes what the rule demands of the term.
template <Term Terms::*term>
bool present(const Scope& scope, std::string&) {
  return termExists(scope, scope.node, termsOf(scope).*term);
}

template <Term Terms::*term>
bool twoDecimalsAtMost(const Scope& scope, std::string& why) {
  const std::size_t decimals = decimalsAfterPoint(scope, scope.node, termsOf(scope).*term);
  // Two decimals still pass; with three the rule breaks and the detail reads "Decimala: 3".
  if (decimals <= 2) return true;
  why = "Decimala: " + std::to_string(decimals);
  return false;
}

// The sum of the allowances (false) or charges (true) beside the context, as
// the document level totals rules read them: ../AllowanceCharge[indicator]
// /amount.
Decimal allowanceChargeSum(const Scope& scope, bool charge) {
  const Terms& terms = termsOf(scope);
  Decimal sum;
  // The items are siblings of the totals element, so without a parent there is nothing to add up.
  if (!scope.parent) return sum;
  eachOfTerm(scope, *scope.parent, terms.allowanceCharges, [&](const xml::Element& item) {
    // [indicator = false()] holds when any of the item's indicators is
    // false, [indicator = true()] when any is true.
    bool matches = false;
    // An item whose indicators include both false and true is counted among the allowances and
    // among the charges; an item with no indicator is in neither sum.
    eachOfTerm(scope, item, terms.chargeIndicator, [&](const xml::Element& indicator) {
      if (castBoolean(indicator, "BT-92/BT-99 oznaka terećenja") == charge) matches = true;
    });
    if (!matches) return;
    // Amounts are added as written, without rounding. The caller rounds the finished sum once.
    eachOfTerm(scope, item, terms.allowanceChargeAmount,
               [&](const xml::Element& amount) { sum = sum + castDecimal(amount, "BT-92/BT-99"); });
  });
  return sum;
}

// Matches items as allowanceChargeSum does but ignores their amounts. This tells an invoice
// without such items from one whose items add up to 0, which the sum alone cannot show.
bool anyAllowanceCharge(const Scope& scope, bool charge) {
  const Terms& terms = termsOf(scope);
  bool found = false;
  if (!scope.parent) return false;
  eachOfTerm(scope, *scope.parent, terms.allowanceCharges, [&](const xml::Element& item) {
    eachOfTerm(scope, item, terms.chargeIndicator, [&](const xml::Element& indicator) {
      if (castBoolean(indicator, "BT-92/BT-99 oznaka terećenja") == charge) found = true;
    });
  });
  return found;
}

// Serves both BR-CO-11 (allowances, BT-107) and BR-CO-12 (charges, BT-108); `charge` picks the
// total, its label and the items to add.
bool documentAllowanceOrChargeTotal(const Scope& scope, std::string& why, bool charge) {
  const Terms& terms = termsOf(scope);
  const Term& totalTerm = charge ? terms.chargeTotal : terms.allowanceTotal;
  const char* label = charge ? "BT-108" : "BT-107";
  const Optional total = termDecimal(scope, scope.node, totalTerm, label);
  const Optional expected = allowanceChargeSum(scope, charge).roundedToCents();
  if (equal(total, expected)) return true;
  // An absent total equals nothing, so it always gets this far. It is accepted only when there are
  // no items of the kind: one allowance of 5.00 without BT-107 breaks the rule, and so does one of
  // 0.00.
  if (!total && !anyAllowanceCharge(scope, charge)) return true;
  explain(why, label, total, expected);
  return false;
}

bool lineTotal(const Scope& scope, std::string& why) {
  const Terms& terms = termsOf(scope);
  const Optional total = termDecimal(scope, scope.node, terms.lineTotal, "BT-106");
  Decimal sum;
  // The lines come ready in the scope, so the document is not searched for them again.
  for (const xml::Element& line : scope.lines) {
    eachOfTerm(scope, line, terms.lineNet,
               [&](const xml::Element& net) { sum = sum + castDecimal(net, "BT-131"); });
  }
  // The sum is rounded, not each line. Two lines of 0.004 add up to 0.008 and give 0.01, where
  // rounding them singly would give 0. The stated total is compared as written, and a missing one
  // breaks the rule even if there are no lines.
  const Optional expected = sum.roundedToCents();
  if (equal(total, expected)) return true;
  explain(why, "BT-106", total, expected);
  return false;
}

bool taxExclusiveTotal(const Scope& scope, std::string& why) {
  const Terms& terms = termsOf(scope);
  // Presence is asked first because `plus` and `minus` turn the whole result absent when an
  // operand is. An invoice without charges or allowances must simply leave that operand out.
  const bool charges = termExists(scope, scope.node, terms.chargeTotal);
  const bool allowances = termExists(scope, scope.node, terms.allowanceTotal);
  const Optional exclusive = termDecimal(scope, scope.node, terms.taxExclusive, "BT-109");
  const Optional lines = termDecimal(scope, scope.node, terms.lineTotal, "BT-106");
  Optional expected = lines;
  if (charges)
    expected = plus(expected, termDecimal(scope, scope.node, terms.chargeTotal, "BT-108"));
  if (allowances) {
    expected = minus(expected, termDecimal(scope, scope.node, terms.allowanceTotal, "BT-107"));
  }
  // Lines of 100.00 with charges of 10.00 and allowances of 5.00 expect 105.00. When neither total
  // is given there is no arithmetic, and BT-109 must equal BT-106 exactly, with no rounding to
  // bridge a difference.
  if (charges || allowances) expected = cents(expected);
  if (equal(exclusive, expected)) return true;
  explain(why, "BT-109", exclusive, expected);
  return false;
}

// Checks BT-115 = BT-112 - BT-113 + BT-114, but with the rounding amount moved to the left side.
// For 100.00 with VAT, 20.00 paid, 0.02 rounding and 80.02 payable, it compares 80.02 - 0.02 with
// 100.00 - 20.00, and both are 80.00.
bool amountDue(const Scope& scope, std::string& why) {
  const Terms& terms = termsOf(scope);
  const bool paid = termExists(scope, scope.node, terms.prepaid);
  const bool rounding = termExists(scope, scope.node, terms.rounding);
  const Optional payable = termDecimal(scope, scope.node, terms.payable, "BT-115");
  const Optional inclusive = termDecimal(scope, scope.node, terms.taxInclusive, "BT-112");
  Optional expected = inclusive;
  // Without a paid amount the total with VAT stands as it is written, unrounded; only a computed
  // difference goes through cents.
  if (paid)
    expected = cents(minus(inclusive, termDecimal(scope, scope.node, terms.prepaid, "BT-113")));
  Optional found = payable;
  if (rounding) {
    found = cents(minus(payable, termDecimal(scope, scope.node, terms.rounding, "BT-114")));
  }
  if (equal(found, expected)) return true;
  // The label names what was really compared, so the number shown can be recognised when the
  // rounding amount has been taken off.
  explain(why, rounding ? "BT-115 - BT-114" : "BT-115", found, expected);
  return false;
}

bool taxTotal(const Scope& scope, std::string& why) {
  const Terms& terms = termsOf(scope);
  bool anySubtotal = false;
  Decimal sum;
  eachOfTerm(scope, scope.node, terms.taxSubtotals, [&](const xml::Element& subtotal) {
    // Set for a subtotal even if it has no amount. Such a breakdown is still checked, with nothing
    // added for it.
    anySubtotal = true;
    eachOfTerm(scope, subtotal, terms.taxAmount,
               [&](const xml::Element& amount) { sum = sum + castDecimal(amount, "BT-117"); });
  });
  // A VAT total without subtotals has nothing to be compared with and keeps the rule. Each VAT
  // total is judged on its own, against the subtotals inside it.
  if (!anySubtotal) return true;
  const Optional total = termDecimal(scope, scope.node, terms.taxAmount, "BT-110");
  const Optional expected = sum.roundedToCents();
  if (equal(total, expected)) return true;
  explain(why, "BT-110", total, expected);
  return false;
}

// With VAT: the totals without VAT plus the one VAT total in the invoice's
// currency, for each currency code the invoice states.
bool totalWithVat(const Scope& scope, std::string& why) {
  const Terms& terms = termsOf(scope);
  // Stays true when the invoice states no currency: the visit below never runs, and the missing
  // code is left to BR-05.
  bool kept = true;
  eachOfTerm(scope, scope.invoice, terms.currency, [&](const xml::Element& currencyElement) {
    // The visit cannot be cut short from here, so later currencies are skipped by returning. This
    // keeps the detail of the first failure from being overwritten.
    if (!kept) return;
    const std::string_view currency = currencyElement.text().value_or(std::string_view());
    std::size_t count = 0;
    Optional vat;
    eachOfTerm(scope, scope.invoice, terms.taxTotals, [&](const xml::Element& total) {
      eachOfTerm(scope, total, terms.taxAmount, [&](const xml::Element& amount) {
        // The currency is compared as written, without trimming. An amount that has no currencyID
        // is skipped even when the invoice's code is empty, because an absent attribute equals no
        // text.
        if (amount.attribute("currencyID") != currency) return;
        ++count;
        vat = castDecimal(amount, "BT-110");
      });
    });
    // Neither none nor several will do. With two totals in the same currency `vat` would hold just
    // the last one read, so the count is tested before it is used.
    if (count != 1) {
      why = "BT-110 u valuti računa navodi se " + std::to_string(count) + " puta";
      kept = false;
      return;
    }
    // The totals are looked up from the invoice by element name, since the context here is the
    // invoice and not the totals. When they are missing both amounts stay absent and the rule
    // breaks below.
    const auto totals = scope.names.first(scope.invoice, Path{Name::cac_LegalMonetaryTotal});
    Optional inclusive;
    Optional exclusive;
    if (totals) {
      inclusive = termDecimal(scope, *totals, terms.taxInclusive, "BT-112");
      exclusive = termDecimal(scope, *totals, terms.taxExclusive, "BT-109");
    }
    // 100.00 without VAT and a VAT total of 25.00 expect 125.00.
    const Optional expected = cents(plus(exclusive, vat));
    if (!equal(inclusive, expected)) {
      explain(why, "BT-112", inclusive, expected);
      kept = false;
    }
  });
  return kept;
}

// One VAT total with a subtotal is enough; further totals without any do not matter.
bool hasVatBreakdown(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  bool found = false;
  eachOfTerm(scope, scope.invoice, terms.taxTotals, [&](const xml::Element& total) {
    if (termExists(scope, total, terms.taxSubtotals)) found = true;
  });
  return found;
}

// [cac:TaxScheme/normalize-space(upper-case(cbc:ID)) = 'VAT']: a category of
// the VAT scheme.
bool ofVatScheme(const Scope& scope, const xml::Element& category) {
  // A text such as " vat " counts, as spaces and case are evened out before comparing. A category
  // without a scheme identifier is not one of VAT, and with several identifiers one match
  // suffices.
  const Terms& terms = termsOf(scope);
  bool vat = false;
  eachOfTerm(scope, category, terms.categoryScheme, [&](const xml::Element& id) {
    if (collapsedUpperIs(id.text().value_or(std::string_view()), "VAT")) vat = true;
  });
  return vat;
}

// The VAT categories of the term below `from`.
template <typename Visit>
void eachVatCategory(const Scope& scope, const xml::Element& from, const Term& term,
                     Visit&& visit) {
  // Categories of other schemes are passed over without a fault. Checks built on this treat a
  // breakdown that has only such categories as one with no category at all.
  eachOfTerm(scope, from, term, [&](const xml::Element& category) {
    if (ofVatScheme(scope, category)) visit(category);
  });
}

// (term) >= 0 over every element of the term: a comparison with a number,
// which holds when any of them holds.
bool anyAtLeastZero(const Scope& scope, const Term& term, const char* label) {
  // Starts false, so a term with no element does not hold. BR-27 relies on this to report a
  // missing price, while BR-28 has to ask first whether its optional amount is there.
  bool holds = false;
  eachOfTerm(scope, scope.node, term, [&](const xml::Element& element) {
    const int sign = compareWithZero(element, label);
    // Only zero and above count; any other result of the comparison leaves the answer as it was.
    // Prices of -1 and 5 together still hold, through the 5.
    if (sign == 0 || sign == 1) holds = true;
  });
  return holds;
}

bool lineUnitCode(const Scope& scope, std::string&) {
  bool found = false;
  eachOfTerm(scope, scope.node, termsOf(scope).quantity, [&](const xml::Element& quantity) {
    // Only asks that the attribute is given; the code in it is not compared with any list here.
    if (quantity.attribute("unitCode")) found = true;
  });
  return found;
}

bool lineVatCategoryCode(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  bool found = false;
  // The code must sit in a category of the VAT scheme; one in a category of another scheme does
  // not help the line.
  eachVatCategory(scope, scope.node, terms.lineVatCategory, [&](const xml::Element& category) {
    if (termExists(scope, category, terms.categoryCode)) found = true;
  });
  return found;
}

bool breakdownCategoryCode(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  bool found = false;
  // The same test as for a line, made on the categories of the breakdown, which is the context
  // here.
  eachVatCategory(scope, scope.node, terms.breakdownCategory, [&](const xml::Element& category) {
    if (termExists(scope, category, terms.categoryCode)) found = true;
  });
  return found;
}

// A rate, or the category 'O' (not subject to VAT), which has none.
bool breakdownRate(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  bool found = false;
  eachVatCategory(scope, scope.node, terms.breakdownCategory, [&](const xml::Element& category) {
    // A rate of 0 is still a rate and is enough for any category code.
    if (termExists(scope, category, terms.categoryRate)) found = true;
    eachOfTerm(scope, category, terms.categoryCode, [&](const xml::Element& code) {
      // Sets the same flag as a rate does, so either of them keeps the rule, whichever category of
      // the breakdown it stands in.
      if (collapsedIs(code.text().value_or(std::string_view()), "O")) found = true;
    });
  });
  return found;
}

// The VAT amount of a breakdown within one unit of its base times its rate
// (rounded to cents); with a rate of 0 (rounded) or none, the amount rounds
// to 0.
bool breakdownVatAmount(const Scope& scope, std::string& why) {
  const Terms& terms = termsOf(scope);
  Optional rate;
  std::size_t rates = 0;
  eachVatCategory(scope, scope.node, terms.breakdownCategory, [&](const xml::Element& category) {
    eachOfTerm(scope, category, terms.categoryRate, [&](const xml::Element& percent) {
      // Only the first rate is converted and used. The counter, rather than `rate` itself, decides
      // which is first, and later rates are not even read as numbers.
      if (rates++ == 0) rate = castDecimal(percent, "BT-119");
    });
  });
  const Optional amount = termDecimal(scope, scope.node, terms.taxAmount, "BT-117");
  // An absent amount does not round to zero, so a breakdown without BT-117 breaks the rule here
  // too.
  const auto roundsToZero = [](const Optional& value) {
    return value && value->rounded().isZero();
  };
  if (!rate) {
    if (roundsToZero(amount)) return true;
    why = "BT-117 je " + shown(amount) + ", a treba biti 0";
    return false;
  }
  // The rounded rate is tested, so 0.4 is handled as 0 and asks for an amount that rounds to 0,
  // whatever the base is.
  if (rate->rounded().isZero()) {
    if (roundsToZero(amount)) return true;
    why = "BT-117 je " + shown(amount) + ", a treba biti 0";
    return false;
  }
  const Optional base = termDecimal(scope, scope.node, terms.taxableAmount, "BT-116");
  // From here on both numbers are needed. The detail shows the two side by side, so the reader
  // sees which is missing.
  if (!amount || !base) {
    why = "BT-116 je " + shown(base) + ", BT-117 je " + shown(amount);
    return false;
  }
  // The rate is a percentage, hence the shift by two places: a base of 200.00 at 25 gives 50.00.
  // The base counts by its size, so a negative base gives the same expected amount.
  const Decimal expected = (base->abs() * rate->scaledByPowerOfTen(-2)).roundedToCents();
  const Decimal one = Decimal::fromInteger(1);
  // Both comparisons are strict. With 50.00 expected, sizes above 49.00 and below 51.00 pass,
  // while 49.00 and 51.00 themselves do not. The sign of the amount plays no part.
  if (amount->abs() - one < expected && amount->abs() + one > expected) return true;
  explain(why, "BT-117", amount, expected);
  return false;
}

// Either the text or the code is enough. Two rules each for allowances and for charges use this
// check, so an item with neither is reported twice, for example under BR-33 and BR-CO-21.
bool allowanceChargeReason(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  return termExists(scope, scope.node, terms.allowanceChargeReason) ||
         termExists(scope, scope.node, terms.allowanceChargeReasonCode);
}

bool allowanceChargeVatCategory(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  bool found = false;
  // As with lines, only a category of the VAT scheme can supply the code.
  eachVatCategory(scope, scope.node, terms.allowanceChargeCategory,
                  [&](const xml::Element& category) {
                    if (termExists(scope, category, terms.categoryCode)) found = true;
                  });
  return found;
}

// Each VAT accounting currency has a VAT total in it.
bool taxCurrencyTotal(const Scope& scope, std::string& why) {
  const Terms& terms = termsOf(scope);
  bool kept = true;
  // An invoice without an accounting currency keeps the rule, and the walk through the document
  // below is made only for a code that is present.
  eachOfTerm(scope, scope.invoice, terms.taxCurrency, [&](const xml::Element& code) {
    const std::string_view currency = code.text().value_or(std::string_view());
    bool found = false;
    // //cac:TaxTotal/cbc:TaxAmount: the VAT totals at any depth.
    for (const xml::Element element : scope.document.root().descendants()) {
      // Compared by element name because the walk meets every element of the document, whatever
      // its place.
      if (!scope.names.is(element, Name::cac_TaxTotal)) continue;
      eachOfTerm(scope, element, terms.taxAmount, [&](const xml::Element& amount) {
        // An amount without currencyID matches no currency, not even an empty code.
        if (amount.attribute("currencyID") == currency) found = true;
      });
    }
    // `kept` is tested so that the detail names the first currency that has no total and later
    // ones do not replace it.
    if (!found && kept) {
      why = "Valuta: '" + std::string(currency) + "'";
      kept = false;
    }
  });
  return kept;
}

// The tax point date and its code exclude each other.
bool taxPointDateOrCode(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  // Only the two together break the rule; either one alone passes, and so does neither.
  return !(termExists(scope, scope.node, terms.taxPointDate) &&
           termExists(scope, scope.node, terms.taxPointDateCode));
}

// Whether any text of the first set equals (as written) any of the second.
bool anyEqual(const Scope& scope, const xml::Element& a, const Term& first, const xml::Element& b,
              const Term& second) {
  bool equal = false;
  // Compares every pair: {A, B} and {B, C} share B and match. An empty set matches nothing, but
  // two elements without text do match, since both are read as an empty text.
  eachOfTerm(scope, a, first, [&](const xml::Element& x) {
    const std::string_view left = x.text().value_or(std::string_view());
    eachOfTerm(scope, b, second, [&](const xml::Element& y) {
      if (left == y.text().value_or(std::string_view())) equal = true;
    });
  });
  return equal;
}

// A payee is another party than the seller: by name and by identifier.
bool payeeOtherThanSeller(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  // A payee without a name breaks the rule before any comparison, which is why the message speaks
  // of both causes.
  if (!termExists(scope, scope.node, terms.partyName)) return false;
  if (!scope.parent) return true;
  // Sharing either a name or an identifier with the seller is enough to break the rule. The seller
  // is looked for from the payee's parent, and a payee or seller without identifiers simply gives
  // no match.
  return !anyEqual(scope, scope.node, terms.partyName, *scope.parent, terms.sellerNames) &&
         !anyEqual(scope, scope.node, terms.partyIds, *scope.parent, terms.sellerIds);
}

// An account is given for a credit transfer, and only then required.
bool accountForTransfer(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  const auto code = termElement(scope, scope.node, terms.paymentMeansCode);
  const std::string_view value =
      code ? trimmedText(code->text().value_or(std::string_view())) : std::string_view();
  // Only codes 30 and 58 ask for an account. A missing code reads as an empty text and passes
  // here; BR-49 is the rule that reports it.
  if (value != "30" && value != "58") return true;
  return termExists(scope, scope.node, terms.payeeAccountId);
}

// A card number shows at most 10 characters.
bool shortCardNumber(const Scope& scope, std::string& why) {
  // The context is the card number element itself, so its own text is read. Runs of spaces shrink
  // to one, but a single space still counts: "1234 5678 90" is 12 characters and breaks the rule.
  const std::string value = collapsed(scope.node.text().value_or(std::string_view()));
  const std::size_t characters = characterCount(value);
  if (characters <= 10) return true;
  why = "Znakova: " + std::to_string(characters);
  return false;
}

bool representativeVatId(const Scope& scope, std::string&) {
  const Terms& terms = termsOf(scope);
  bool found = false;
  // Tax schemes of the representative go through the same VAT filter as categories, so an
  // identifier under another scheme is not taken for a VAT identifier.
  eachVatCategory(scope, scope.node, terms.partyTaxSchemes, [&](const xml::Element& scheme) {
    if (termExists(scope, scheme, terms.partyTaxId)) found = true;
  });
  return found;
}

// Looks at the context element alone, so a rule using it must run on the context that carries the
// attribute.
bool hasAttribute(const Scope& scope, const char* name) {
  return scope.node.attribute(name).has_value();
}

// The artefact states these rules as always kept: the model cannot check
// that a reason and its code mean the same.
bool alwaysKept(const Scope&, std::string&) { return true; }

// The artefact's test of the decimals of the VAT total in the invoice's and
// in the accounting currency selects the totals whose currency equals a
// currency code below the amount itself, which never exists: as there, the
// rules always hold.
bool neverSelected(const Scope&, std::string&) { return true; }

constexpr Level E = Level::error;

}  // namespace

// Built once, on the first call, and the same list is returned from then on. ModelPattern depends
// on that: its catalogue keeps a reference to the list and the indexes of its rules, so the list
// must neither move nor change afterwards.
const std::vector<Rule>& modelRules() {
  static const std::vector<Rule> rules = [] {
    // The order matters: rules of one context run in the order they stand here, and the index of a
    // broken rule is its place in this list. A rule's context also fixes which element its terms
    // are read from, so moving a check to another context changes what it reads. Rules whose check
    // always returns true have an empty message, as it is never shown.
    std::vector<Rule> list = {
        {"BR-52", E, Context::additionalDocument, &filled<&Terms::documentReference>,
         "Prateći dokument nema oznaku (BT-122)."},
        {"BR-63", E, Context::buyerElectronicAddress,
         [](const Scope& scope, std::string&) { return hasAttribute(scope, "schemeID"); },
         "Elektronička adresa kupca (BT-49) nema oznaku sheme."},
        {"BR-11", E, Context::buyerPostalAddress, &filled<&Terms::countryCode>,
         "Adresa kupca nema oznaku države (BT-55)."},
        {"BR-51", Level::warning, Context::cardNumber, &shortCardNumber,
         "Broj platne kartice (BT-87) ne bi smio biti naveden s više od 10 znakova."},
        {"BR-57", E, Context::deliverToAddress, &present<&Terms::countryCode>,
         "Adresa isporuke nema oznaku države (BT-80)."},
        {"BR-31", E, Context::documentAllowance, &present<&Terms::allowanceChargeAmount>,
         "Popust na razini računa nema iznos (BT-92)."},
        {"BR-32", E, Context::documentAllowance, &allowanceChargeVatCategory,
         "Popust na razini računa nema šifru kategorije PDV-a (BT-95)."},
        {"BR-33", E, Context::documentAllowance, &allowanceChargeReason,
         "Popust na razini računa nema razlog (BT-97) ni šifru razloga (BT-98)."},
        {"BR-CO-05", E, Context::documentAllowance, &alwaysKept, ""},
        {"BR-CO-21", E, Context::documentAllowance, &allowanceChargeReason,
         "Popust na razini računa nema razlog (BT-97) ni šifru razloga (BT-98)."},
        {"BR-DEC-01", E, Context::documentAllowance,
         &twoDecimalsAtMost<&Terms::allowanceChargeAmount>,
         "Iznos popusta na razini računa (BT-92) ima više od dvije decimale."},
        {"BR-DEC-02", E, Context::documentAllowance,
         &twoDecimalsAtMost<&Terms::allowanceChargeBase>,
         "Osnovica popusta na razini računa (BT-93) ima više od dvije decimale."},
        {"BR-36", E, Context::documentCharge, &present<&Terms::allowanceChargeAmount>,
         "Trošak na razini računa nema iznos (BT-99)."},
        {"BR-37", E, Context::documentCharge, &allowanceChargeVatCategory,
         "Trošak na razini računa nema šifru kategorije PDV-a (BT-102)."},
        {"BR-38", E, Context::documentCharge, &allowanceChargeReason,
         "Trošak na razini računa nema razlog (BT-104) ni šifru razloga (BT-105)."},
        {"BR-CO-06", E, Context::documentCharge, &alwaysKept, ""},
        {"BR-CO-22", E, Context::documentCharge, &allowanceChargeReason,
         "Trošak na razini računa nema razlog (BT-104) ni šifru razloga (BT-105)."},
        {"BR-DEC-05", E, Context::documentCharge, &twoDecimalsAtMost<&Terms::allowanceChargeAmount>,
         "Iznos troška na razini računa (BT-99) ima više od dvije decimale."},
        {"BR-DEC-06", E, Context::documentCharge, &twoDecimalsAtMost<&Terms::allowanceChargeBase>,
         "Osnovica troška na razini računa (BT-100) ima više od dvije decimale."},
        {"BR-12", E, Context::documentTotals, &present<&Terms::lineTotal>,
         "Nema zbroja neto iznosa stavaka (BT-106)."},
        {"BR-13", E, Context::documentTotals, &present<&Terms::taxExclusive>,
         "Nema ukupnog iznosa bez PDV-a (BT-109)."},
        {"BR-14", E, Context::documentTotals, &present<&Terms::taxInclusive>,
         "Nema ukupnog iznosa s PDV-om (BT-112)."},
        {"BR-15", E, Context::documentTotals, &present<&Terms::payable>,
         "Nema iznosa za plaćanje (BT-115)."},
        {"BR-CO-10", E, Context::documentTotals, &lineTotal,
         "Zbroj neto iznosa stavaka (BT-106) nije jednak zbroju neto iznosa svih stavaka "
         "(BT-131)."},
        {"BR-CO-11", E, Context::documentTotals,
         [](const Scope& scope, std::string& why) {
           // false selects the allowances: indicators that are false, and BT-107 as the total.
           return documentAllowanceOrChargeTotal(scope, why, false);
         },
         "Zbroj popusta na razini računa (BT-107) nije jednak zbroju iznosa popusta (BT-92)."},
        {"BR-CO-12", E, Context::documentTotals,
         [](const Scope& scope, std::string& why) {
           // true selects the charges and BT-108.
           return documentAllowanceOrChargeTotal(scope, why, true);
         },
         "Zbroj troškova na razini računa (BT-108) nije jednak zbroju iznosa troškova (BT-99)."},
        {"BR-CO-13", E, Context::documentTotals, &taxExclusiveTotal,
         "Ukupni iznos bez PDV-a (BT-109) nije zbroj stavaka (BT-106) umanjen za popuste (BT-107) "
         "i "
         "uvećan za troškove (BT-108)."},
        {"BR-CO-16", E, Context::documentTotals, &amountDue,
         "Iznos za plaćanje (BT-115) nije ukupni iznos s PDV-om (BT-112) umanjen za plaćeni iznos "
         "(BT-113) i uvećan za zaokruženje (BT-114)."},
        {"BR-DEC-09", E, Context::documentTotals, &twoDecimalsAtMost<&Terms::lineTotal>,
         "Zbroj neto iznosa stavaka (BT-106) ima više od dvije decimale."},
        {"BR-DEC-10", E, Context::documentTotals, &twoDecimalsAtMost<&Terms::allowanceTotal>,
         "Zbroj popusta na razini računa (BT-107) ima više od dvije decimale."},
        {"BR-DEC-11", E, Context::documentTotals, &twoDecimalsAtMost<&Terms::chargeTotal>,
         "Zbroj troškova na razini računa (BT-108) ima više od dvije decimale."},
        {"BR-DEC-12", E, Context::documentTotals, &twoDecimalsAtMost<&Terms::taxExclusive>,
         "Ukupni iznos bez PDV-a (BT-109) ima više od dvije decimale."},
        {"BR-DEC-14", E, Context::documentTotals, &twoDecimalsAtMost<&Terms::taxInclusive>,
         "Ukupni iznos s PDV-om (BT-112) ima više od dvije decimale."},
        {"BR-DEC-16", E, Context::documentTotals, &twoDecimalsAtMost<&Terms::prepaid>,
         "Plaćeni iznos (BT-113) ima više od dvije decimale."},
        {"BR-DEC-17", E, Context::documentTotals, &twoDecimalsAtMost<&Terms::rounding>,
         "Iznos zaokruženja (BT-114) ima više od dvije decimale."},
        {"BR-DEC-18", E, Context::documentTotals, &twoDecimalsAtMost<&Terms::payable>,
         "Iznos za plaćanje (BT-115) ima više od dvije decimale."},
        {"BR-01", E, Context::invoice, &filled<&Terms::specificationId>,
         "Račun nema identifikator specifikacije (BT-24)."},
        {"BR-02", E, Context::invoice, &filled<&Terms::invoiceNumber>, "Račun nema broj (BT-1)."},
        {"BR-03", E, Context::invoice, &filled<&Terms::issueDate>,
         "Račun nema datum izdavanja (BT-2)."},
        {"BR-04", E, Context::invoice, &filled<&Terms::typeCode>,
         "Račun nema šifru vrste računa (BT-3)."},
        {"BR-05", E, Context::invoice, &filled<&Terms::currency>,
         "Račun nema šifru valute (BT-5)."},
        {"BR-06", E, Context::invoice, &filled<&Terms::sellerName>,
         "Račun nema naziv prodavatelja (BT-27)."},
        {"BR-07", E, Context::invoice, &filled<&Terms::buyerName>,
         "Račun nema naziv kupca (BT-44)."},
        {"BR-08", E, Context::invoice, &present<&Terms::sellerPostalAddress>,
         "Račun nema poštansku adresu prodavatelja (BG-5)."},
        {"BR-10", E, Context::invoice, &present<&Terms::buyerPostalAddress>,
         "Račun nema poštansku adresu kupca (BG-8)."},
        {"BR-16", E, Context::invoice, &present<&Terms::lines>,
         "Račun nema nijednu stavku (BG-25)."},
        {"BR-53", E, Context::invoice, &taxCurrencyTotal,
         "Za valutu obračuna PDV-a (BT-6) nema ukupnog PDV-a u toj valuti (BT-111)."},
        {"BR-CO-03", E, Context::invoice, &taxPointDateOrCode,
         "Račun ima i datum nastanka obveze PDV-a (BT-7) i njegovu šifru (BT-8)."},
        {"BR-CO-15", E, Context::invoice, &totalWithVat,
         "Ukupni iznos s PDV-om (BT-112) nije zbroj iznosa bez PDV-a (BT-109) i ukupnog PDV-a "
         "(BT-110)."},
        {"BR-CO-18", E, Context::invoice, &hasVatBreakdown,
         "Račun nema nijednu rekapitulaciju PDV-a (BG-23)."},
        {"BR-DEC-13", E, Context::invoice, &neverSelected, ""},
        {"BR-DEC-15", E, Context::invoice, &neverSelected, ""},
        {"BR-21", E, Context::line, &filled<&Terms::lineId>, "Stavka nema oznaku (BT-126)."},
        {"BR-22", E, Context::line, &present<&Terms::quantity>,
         "Stavka nema fakturiranu količinu (BT-129)."},
        {"BR-23", E, Context::line, &lineUnitCode, "Količina stavke nema jedinicu mjere (BT-130)."},
        {"BR-24", E, Context::line, &present<&Terms::lineNet>, "Stavka nema neto iznos (BT-131)."},
        {"BR-25", E, Context::line, &filled<&Terms::itemName>,
         "Stavka nema naziv artikla (BT-153)."},
        {"BR-26", E, Context::line, &present<&Terms::priceAmount>,
         "Stavka nema neto cijenu artikla (BT-146)."},
        {"BR-27", E, Context::line,
         [](const Scope& scope, std::string&) {
           // A line without a price fails here as well as in BR-26, since no element is at least
           // zero.
           return anyAtLeastZero(scope, termsOf(scope).priceAmount, "BT-146");
         },
         "Neto cijena artikla (BT-146) je negativna ili je nema."},
        {"BR-28", E, Context::line,
         [](const Scope& scope, std::string&) {
           const Term& base = termsOf(scope).priceBaseAmount;
           // The gross price is optional, so its absence is settled before the comparison, which
           // would otherwise report it as negative.
           return !termExists(scope, scope.node, base) || anyAtLeastZero(scope, base, "BT-148");
         },
         "Bruto cijena artikla (BT-148) je negativna."},
        {"BR-CO-04", E, Context::line, &lineVatCategoryCode,
         "Stavka nema šifru kategorije PDV-a (BT-151)."},
        {"BR-DEC-23", E, Context::line, &twoDecimalsAtMost<&Terms::lineNet>,
         "Neto iznos stavke (BT-131) ima više od dvije decimale."},
        {"BR-54", E, Context::itemAttribute,
         [](const Scope& scope, std::string&) {
           const Terms& terms = termsOf(scope);
           // Both halves are required: a name without a value breaks the rule just as a value
           // without a name does.
           return termExists(scope, scope.node, terms.attributeName) &&
                  termExists(scope, scope.node, terms.attributeValue);
         },
         "Svojstvo artikla nema naziv (BT-160) ili vrijednost (BT-161)."},
        {"BR-65", E, Context::itemClassification,
         [](const Scope& scope, std::string&) { return hasAttribute(scope, "listID"); },
         "Šifra klasifikacije artikla (BT-158) nema oznaku sheme."},
        {"BR-64", E, Context::itemStandardId,
         [](const Scope& scope, std::string&) { return hasAttribute(scope, "schemeID"); },
         "Standardna oznaka artikla (BT-157) nema oznaku sheme."},
        {"BR-17", E, Context::payee, &payeeOtherThanSeller,
         "Primatelj plaćanja nema naziv (BT-59) ili je isti kao prodavatelj."},
        {"BR-50", E, Context::payeeAccount, &filled<&Terms::accountId>,
         "Račun za uplatu nema broj (BT-84)."},
        {"BR-49", E, Context::paymentMeans, &present<&Terms::paymentMeansCode>,
         "Uputa za plaćanje nema šifru načina plaćanja (BT-81)."},
        {"BR-61", E, Context::paymentMeans, &accountForTransfer,
         "Za plaćanje transakcijskim računom (šifra 30 ili 58) nema broja računa za uplatu "
         "(BT-84)."},
        {"BR-55", E, Context::precedingInvoice, &present<&Terms::precedingInvoiceNumber>,
         "Referenca na prethodni račun nema broj tog računa (BT-25)."},
        {"BR-62", E, Context::sellerElectronicAddress,
         [](const Scope& scope, std::string&) { return hasAttribute(scope, "schemeID"); },
         "Elektronička adresa prodavatelja (BT-34) nema oznaku sheme."},
        {"BR-09", E, Context::sellerPostalAddress, &filled<&Terms::countryCode>,
         "Adresa prodavatelja nema oznaku države (BT-40)."},
        {"BR-18", E, Context::taxRepresentative, &filled<&Terms::partyName>,
         "Porezni zastupnik prodavatelja nema naziv (BT-62)."},
        {"BR-19", E, Context::taxRepresentative, &present<&Terms::partyPostalAddress>,
         "Porezni zastupnik prodavatelja nema poštansku adresu (BG-12)."},
        {"BR-56", E, Context::taxRepresentative, &representativeVatId,
         "Porezni zastupnik prodavatelja nema PDV identifikator (BT-63)."},
        {"BR-20", E, Context::taxRepresentativeAddress, &filled<&Terms::countryCode>,
         "Adresa poreznog zastupnika nema oznaku države (BT-69)."},
        {"BR-CO-14", E, Context::taxTotal, &taxTotal,
         "Ukupni PDV (BT-110) nije jednak zbroju iznosa PDV-a po kategorijama (BT-117)."},
        {"BR-45", E, Context::vatBreakdown, &present<&Terms::taxableAmount>,
         "Rekapitulacija PDV-a nema osnovicu (BT-116)."},
        {"BR-46", E, Context::vatBreakdown, &present<&Terms::taxAmount>,
         "Rekapitulacija PDV-a nema iznos PDV-a (BT-117)."},
        {"BR-47", E, Context::vatBreakdown, &breakdownCategoryCode,
         "Rekapitulacija PDV-a nema šifru kategorije PDV-a (BT-118)."},
        {"BR-48", E, Context::vatBreakdown, &breakdownRate,
         "Rekapitulacija PDV-a nema stopu PDV-a (BT-119), a kategorija nije 'O'."},
        {"BR-CO-17", E, Context::vatBreakdown, &breakdownVatAmount,
         "Iznos PDV-a u rekapitulaciji (BT-117) ne odgovara osnovici (BT-116) i stopi (BT-119)."},
        {"BR-DEC-19", E, Context::vatBreakdown, &twoDecimalsAtMost<&Terms::taxableAmount>,
         "Osnovica u rekapitulaciji PDV-a (BT-116) ima više od dvije decimale."},
        {"BR-DEC-20", E, Context::vatBreakdown, &twoDecimalsAtMost<&Terms::taxAmount>,
         "Iznos PDV-a u rekapitulaciji (BT-117) ima više od dvije decimale."},
    };
    // The remaining groups are added while the list can still be changed. Their calls take part in
    // the order of the catalogue, so exchanging them changes the indexes of the rules they bring.
    addVatCategoryInvoiceRules(list);
    appendVatCategoryRules(list);
    appendVatBreakdownRules(list);
    // Comes last, so the split payment rules BR-B-01 and BR-B-02 run after the other invoice rules
    // of the table above.
    appendLineAndPartyRules(list);
    return list;
  }();
  return rules;
}

}  // namespace accbridge::parser::checks
