#pragma once

// Which of the cross-industry syntax pattern's contexts an element is, from
// its name and the elements above it: the first in the artefact's order that
// matches, whatever the other patterns make of the element.

#include <optional>

#include "api/parser/checks/pattern.h"

namespace accbridge::parser::checks::cii_syntax {

// A group is the context's index; a trade tax inside the header settlement
// is told apart by this bit, as some of its rules allow there what they
// forbid elsewhere.
constexpr Group kInHeaderSettlement = 0x80;

std::optional<Group> contextOf(const DocumentNames& names, const xml::Element& element,
                               const Ancestors& ancestors);

// Whether the element is a line's billed quantity:
// /rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/
// ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeDelivery/ram:BilledQuantity.
bool lineBilledQuantity(const DocumentNames& names, const xml::Element& element,
                        const Ancestors& ancestors);

}  // namespace accbridge::parser::checks::cii_syntax
