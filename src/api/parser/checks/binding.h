#pragma once

// How one syntax writes the EN 16931 business terms the model rules read.
//
// The model rules are written once, over the terms; a binding gives, for
// each term, the path below the context element where the syntax keeps it,
// and for each context, which elements of the document it is. Both the value
// a rule reads and the place it reports come from the document through here.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "api/parser/checks/names.h"
#include "api/parser/checks/rule.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// A term as one path, or as either of two (a UBL invoice and credit note name
// some elements differently).
struct Term {
  constexpr Term(Path only) : paths{only, Path{}}, count(1) {}
  constexpr Term(Path first, Path second) : paths{first, second}, count(2) {}
  std::array<Path, 2> paths;
  std::size_t count;
};

// The terms the model rules read, each relative to the context named.
struct Terms {
  // Below the invoice.
  Term specificationId;      // BT-24
  Term invoiceNumber;        // BT-1
  Term issueDate;            // BT-2
  Term typeCode;             // BT-3
  Term currency;             // BT-5
  Term sellerName;           // BT-27
  Term buyerName;            // BT-44
  Term sellerPostalAddress;  // BG-5
  Term buyerPostalAddress;   // BG-8
  Term lines;                // BG-25
  // Below a postal address.
  Term countryCode;  // BT-40, BT-55
  // Below the document totals.
  Term lineTotal;       // BT-106
  Term taxExclusive;    // BT-109
  Term taxInclusive;    // BT-112
  Term payable;         // BT-115
  Term allowanceTotal;  // BT-107
  Term chargeTotal;     // BT-108
  Term prepaid;         // BT-113
  Term rounding;        // BT-114
  // Below a line: its net amount (BT-131).
  Term lineNet;
  // Below the invoice: the document level allowances and charges (BG-20,
  // BG-21), their indicator and amount (BT-92, BT-99).
  Term allowanceCharges;
  Term chargeIndicator;
  Term allowanceChargeAmount;
  // Below a VAT total: its amount (BT-110) and breakdowns' amounts (BT-117).
  Term taxAmount;
  Term taxSubtotals;
  // Below the invoice: the VAT totals.
  Term taxTotals;
  // Below a line.
  Term lineId;           // BT-126
  Term quantity;         // BT-129
  Term itemName;         // BT-153
  Term priceAmount;      // BT-146
  Term priceBaseAmount;  // BT-148
  Term lineVatCategory;  // holds BT-151, BT-152
  // Below a VAT breakdown.
  Term taxableAmount;      // BT-116
  Term breakdownCategory;  // holds BT-118, BT-119
  // Below a VAT category: its code, its rate and its scheme's id.
  Term categoryCode;
  Term categoryRate;
  Term categoryScheme;
  // Below an allowance or charge: its reason, its reason code, its base
  // amount and its VAT category.
  Term allowanceChargeReason;
  Term allowanceChargeReasonCode;
  Term allowanceChargeBase;
  Term allowanceChargeCategory;
  // Below a supporting document, an item attribute, a preceding invoice
  // reference and a deliver to address.
  Term documentReference;       // BT-122
  Term attributeName;           // BT-160
  Term attributeValue;          // BT-161
  Term precedingInvoiceNumber;  // BT-25
  // Below the invoice.
  Term taxCurrency;       // BT-6
  Term taxPointDate;      // BT-7
  Term taxPointDateCode;  // BT-8
  // Below a payment means and a payee's account.
  Term paymentMeansCode;  // BT-81
  Term payeeAccountId;    // BT-84, below the payment means
  Term accountId;         // BT-84, below the account
  // Below a party: its name, its identifiers, its VAT identifiers (kept
  // with their scheme) and its postal address; and, below a party's parent,
  // the seller's name and identifiers.
  Term partyName;
  Term partyIds;
  Term partyTaxSchemes;
  Term partyTaxId;
  Term partyPostalAddress;
  Term sellerNames;
  Term sellerIds;
};

// The elements above one element, the document element first.
using Ancestors = std::vector<xml::Element>;

class Binding {
 public:
  virtual ~Binding() = default;
  virtual const Terms& terms() const = 0;
  // The context the element is for the model rules, given its ancestors;
  // nothing when it is none. An element is at most one context, the first
  // of the artefact's list that it matches.
  virtual std::optional<Context> contextOf(const DocumentNames& names, const xml::Element& element,
                                           const Ancestors& ancestors) const = 0;
  // Every name an element that contextOf gives a context for can have.
  virtual const std::vector<Name>& contextNames() const = 0;
};

const Binding& ublBinding();
const Binding& ciiBinding();

// For the cross-industry invoice's rules: whether a tax is of the VAT type
// ([upper-case(ram:TypeCode) = 'VAT']), and which VAT category's rules a
// category element is the context of.
bool ciiOfVatType(const DocumentNames& names, const xml::Element& tax);
std::optional<std::string_view> ciiVatCategoryOf(const DocumentNames& names,
                                                 const xml::Element& tax);

}  // namespace accbridge::parser::checks
