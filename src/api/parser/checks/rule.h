#pragma once

// What a rule is and what a broken rule leaves behind.
//
// A rule looks at one kind of place (its context: the invoice, each line,
// each VAT breakdown, ...) and either keeps or breaks there. Rules are data:
// an entry of a catalogue with its official id, its level, its rule set, the
// context it runs on and a small function, listed in the order the official
// rule file lists them, which is the order faults at one place are reported
// in.

#include <any>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "api/parser/checks/names.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

enum class Level : std::uint8_t { error, warning };
enum class RuleSet : std::uint8_t { en16931, hrCius };

// The kinds of places the model rules look at, whatever the syntax; a
// syntax's binding says which elements they are.
enum class Context : std::uint8_t {
  additionalDocument,
  buyerElectronicAddress,
  cardNumber,
  deliverToAddress,
  itemAttribute,
  itemClassification,
  itemStandardId,
  payee,
  payeeAccount,
  paymentMeans,
  precedingInvoice,
  taxRepresentative,
  taxRepresentativeAddress,
  sellerElectronicAddress,
  documentTotals,
  invoice,
  line,
  taxTotal,
  sellerPostalAddress,
  buyerPostalAddress,
  vatBreakdown,
  documentAllowance,
  documentCharge,
  // A line's, an allowance's and a charge's VAT category, of the VAT scheme.
  lineVatCategory,
  allowanceVatCategory,
  chargeVatCategory,
  // A line's allowances and charges, a line's and the invoice's period.
  lineAllowance,
  lineCharge,
  linePeriod,
  invoicePeriod,
  // The seller, and each VAT identifier of a party.
  seller,
  vatIdentifier,
  // A VAT breakdown's category (or, where a syntax's rules look at it, its
  // category code), of one of the VAT categories.
  breakdownVatCategory,
  count
};

class Binding;

// Questions some rules ask of the whole document at each of their places,
// the answer the same everywhere: answered once per document, when first
// asked, so that a document of many such places is not walked for each.
enum class DocumentFact : std::uint8_t { vatBreakdownAnywhere, taxPointDateAndDueDateCode, count };

// What some rules read of the whole document in one pass, kept as the
// first of them reads it: one slot per kind.
enum class DocumentSummary : std::uint8_t { vatCategories, ciiVatCategories, count };

class DocumentFacts {
 public:
  template <typename Summary, typename Make>
  const Summary& summary(DocumentSummary kind, Make&& make) {
    std::any& slot = summaries_[static_cast<std::size_t>(kind)];
    if (!slot.has_value()) slot = make();
    return *std::any_cast<Summary>(&slot);
  }

  template <typename Answer>
  bool get(DocumentFact fact, Answer&& answer) {
    std::optional<bool>& known = known_[static_cast<std::size_t>(fact)];
    if (!known) known = answer();
    return *known;
  }

 private:
  std::array<std::optional<bool>, static_cast<std::size_t>(DocumentFact::count)> known_{};
  std::array<std::any, static_cast<std::size_t>(DocumentSummary::count)> summaries_{};
};

// The place a rule runs on, and what it needs to read the document there.
struct Scope {
  const xml::Document& document;
  const DocumentNames& names;
  const Binding& binding;
  xml::Element invoice;                // the document element
  xml::Element node;                   // the context element
  std::optional<xml::Element> parent;  // nothing for the document element
  std::optional<xml::Element> grandparent;
  // Every invoice line of the document, at any depth, in document order.
  const std::vector<xml::Element>& lines;
  DocumentFacts& facts;
};

// A value a rule casts to a number and that is none. The validators of the
// exchange stop on such a document without a verdict; the checks report the
// rule that needed the number as broken, naming the value.
class NotANumber : public std::runtime_error {
 public:
  NotANumber(std::string_view term, std::string_view text)
      : std::runtime_error(std::string(term) + " nije ispravna vrijednost: '" + std::string(text) +
                           "'") {}
};

// Keeps (true) or breaks; on breaking, may add to `why` the values it found.
using Check = bool (*)(const Scope& scope, std::string& why);

struct Rule {
  const char* id;
  Level level;
  Context context;
  Check check;
  const char* description;  // what breaking it means, in the project's own words
};

}  // namespace accbridge::parser::checks
