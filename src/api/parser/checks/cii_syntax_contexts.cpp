/*
 * Sorts an element into at most one context of the syntax pattern, returned as a group number, or
 * nothing where no context applies. contextOf first splits on the element's namespace, then for
 * ram elements on the last letter of the local name, and within a branch the first matching test
 * wins. Some contexts demand an absolute path, checked against the ancestors, while others accept
 * the name or just its ending at any depth. The ancestors run from the document element down to
 * the parent, and the path helpers rely on that order. lineBilledQuantity answers a separate
 * question with the same helpers and does not change the context found.
 */
#include "api/parser/checks/cii_syntax_contexts.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "api/parser/checks/cii_syntax_generated.h"

namespace accbridge::parser::checks::cii_syntax {

namespace {

// The size test has to come first: with a longer suffix the subtraction would wrap and the pointer
// would leave the text.
constexpr bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         std::char_traits<char>::compare(text.data() + text.size() - suffix.size(), suffix.data(),
                                         suffix.size()) == 0;
}

// Whether the elements above are exactly these, from the document element
// down: the element is at that absolute path.
bool under(const DocumentNames& names, const Ancestors& ancestors,
           std::initializer_list<Name> path) {
  // Equal lengths make the path absolute rather than a suffix match, and also keep the index below
  // within the ancestors.
  if (ancestors.size() != path.size()) return false;
  std::size_t i = 0;
  for (const Name name : path) {
    if (!names.is(ancestors[i++], name)) return false;
  }
  return true;
}

// The elements above a line: the line is /rsm:CrossIndustryInvoice/
// rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem.
bool underLine(const DocumentNames& names, const Ancestors& ancestors, std::size_t depth) {
  // The depth is the exact number of ancestors, the line itself being the third: 3 for a child of
  // the line, 4 for a grandchild, 5 one level further. Since this is checked first, callers may
  // read ancestors[3] or ancestors[4] after a successful call with a depth of 4 or 5, so their own
  // path tests must stay to the right of it.
  return ancestors.size() == depth && depth >= 3 &&
         names.is(ancestors[0], Name::rsm_CrossIndustryInvoice) &&
         names.is(ancestors[1], Name::rsm_SupplyChainTradeTransaction) &&
         names.is(ancestors[2], Name::ram_IncludedSupplyChainTradeLineItem);
}

// Looks only at the nearest ancestor, wherever the parent stands. The document element has no
// ancestors and so never matches.
bool parentIs(const DocumentNames& names, const Ancestors& ancestors, Name name) {
  return !ancestors.empty() && names.is(ancestors.back(), name);
}

std::optional<Group> group(Context context) { return static_cast<Group>(context); }

}  // namespace

// The first of the pattern's contexts the element matches, in the
// artefact's order. The order matters where two match: every ram:TypeCode
// is a //ram:TypeCode before it can be the document's type code, so the
// rules of that later context never run, in the artefact as here.
std::optional<Group> contextOf(const DocumentNames& names, const xml::Element& e,
                               const Ancestors& a) {
  const std::string_view local = e.localName();
  if (names.in(e, Space::rsm)) {
    // Without ancestors the element is the document element itself, so the same name nested deeper
    // gets no context here.
    if (a.empty() && names.is(e, Name::rsm_CrossIndustryInvoice)) return group(Context::invoice);
    if (under(names, a, {Name::rsm_CrossIndustryInvoice})) {
      if (names.is(e, Name::rsm_ExchangedDocumentContext)) return group(Context::documentContext);
      if (names.is(e, Name::rsm_ExchangedDocument)) return group(Context::exchangedDocument);
    }
    // This context goes by the ending of the local name in whatever namespace, which is why the
    // test is repeated in the branch for other namespaces and under 'r' for ram.
    if (endsWith(local, "DocumentContextParameter")) return group(Context::contextParameter);
    return std::nullopt;
  }
  if (!names.in(e, Space::ram)) {
    if (endsWith(local, "DocumentContextParameter")) return group(Context::contextParameter);
    // Only dates marked with format 102 get this context. A missing attribute does not equal
    // "102", so such an element is left without one.
    if (names.is(e, Name::udt_DateTimeString) && e.attribute("format") == std::string_view("102")) {
      return group(Context::dateString);
    }
    return std::nullopt;
  }
  // A ram element's contexts all end in their name's last letter: the
  // letter picks the few that may match, tried in the artefact's order.
  if (local.empty()) return std::nullopt;
  // A new ram context must be added under the last letter of its name. Under another letter it
  // would never be reached.
  switch (local.back()) {
    case 's':
      if (names.is(e, Name::ram_SpecifiedTradeSettlementPaymentMeans)) {
        return group(Context::paymentMeans);
      }
      if (names.is(e, Name::ram_PostalTradeAddress)) return group(Context::postalAddress);
      return std::nullopt;
    case 'e':
      // Notes elsewhere, such as those of a line, fail the path test and end up with no context.
      if (names.is(e, Name::ram_IncludedNote) &&
          under(names, a, {Name::rsm_CrossIndustryInvoice, Name::rsm_ExchangedDocument})) {
        return group(Context::documentNote);
      }
      if (names.is(e, Name::ram_SpecifiedTradeAllowanceCharge)) {
        return group(Context::allowanceCharge);
      }
      if (names.is(e, Name::ram_AppliedTradeAllowanceCharge) &&
          parentIs(names, a, Name::ram_GrossPriceProductTradePrice)) {
        return group(Context::priceAllowance);
      }
      // Matches at any depth, so no path is looked at.
      if (names.is(e, Name::ram_TypeCode)) return group(Context::typeCode);
      // The five ancestors are the three down to the line, then its settlement and the trade tax.
      // A category code in the header's tax has fewer of them and is not matched.
      if (names.is(e, Name::ram_CategoryCode) && underLine(names, a, 5) &&
          names.is(a[3], Name::ram_SpecifiedLineTradeSettlement) &&
          names.is(a[4], Name::ram_ApplicableTradeTax)) {
        return group(Context::lineCategoryCode);
      }
      return std::nullopt;
    case 'm':
      if (names.is(e, Name::ram_IncludedSupplyChainTradeLineItem) &&
          under(names, a,
                {Name::rsm_CrossIndustryInvoice, Name::rsm_SupplyChainTradeTransaction})) {
        return group(Context::line);
      }
      return std::nullopt;
    case 't':
      // Children of a line and children of the transaction cannot be confused: the first have
      // three ancestors, the second two. Names that fit neither place go on to the ending tests
      // below.
      if (underLine(names, a, 3)) {
        if (names.is(e, Name::ram_AssociatedDocumentLineDocument)) {
          return group(Context::lineDocument);
        }
        if (names.is(e, Name::ram_SpecifiedTradeProduct)) return group(Context::product);
        if (names.is(e, Name::ram_SpecifiedLineTradeAgreement))
          return group(Context::lineAgreement);
        if (names.is(e, Name::ram_SpecifiedLineTradeSettlement)) {
          return group(Context::lineSettlement);
        }
      }
      if (under(names, a,
                {Name::rsm_CrossIndustryInvoice, Name::rsm_SupplyChainTradeTransaction})) {
        if (names.is(e, Name::ram_ApplicableHeaderTradeAgreement)) {
          return group(Context::headerAgreement);
        }
        if (names.is(e, Name::ram_ApplicableHeaderTradeSettlement)) {
          return group(Context::headerSettlement);
        }
      }
      // Takes any name with this ending at any depth, for instance
      // ram:AdditionalReferencedDocument in the header agreement as well as in a line.
      if (endsWith(local, "ReferencedDocument")) return group(Context::referencedDocument);
      // ram:TaxTotalAmount ends in "Amount" too but is left out, so it gets no context at all.
      if (endsWith(local, "Amount") && !names.is(e, Name::ram_TaxTotalAmount)) {
        return group(Context::amount);
      }
      return std::nullopt;
    case 'c':
      if (names.is(e, Name::ram_ApplicableProductCharacteristic) && underLine(names, a, 4) &&
          names.is(a[3], Name::ram_SpecifiedTradeProduct)) {
        return group(Context::productCharacteristic);
      }
      return std::nullopt;
    case 'y':
      if (names.is(e, Name::ram_SpecifiedLineTradeDelivery) && underLine(names, a, 3)) {
        return group(Context::lineDelivery);
      }
      if (names.is(e, Name::ram_ApplicableHeaderTradeDelivery) &&
          under(names, a,
                {Name::rsm_CrossIndustryInvoice, Name::rsm_SupplyChainTradeTransaction})) {
        return group(Context::headerDelivery);
      }
      // A line's billed quantity also lands here, as its name ends in "Quantity".
      // lineBilledQuantity is what tells it from the others.
      if (endsWith(local, "Quantity")) return group(Context::quantity);
      return std::nullopt;
    case 'n':
      if (names.is(e, Name::ram_SpecifiedTradeSettlementHeaderMonetarySummation) &&
          under(names, a,
                {Name::rsm_CrossIndustryInvoice, Name::rsm_SupplyChainTradeTransaction,
                 Name::ram_ApplicableHeaderTradeSettlement})) {
        return group(Context::monetarySummation);
      }
      return std::nullopt;
    case 'r':
      if (endsWith(local, "DocumentContextParameter")) return group(Context::contextParameter);
      return std::nullopt;
    case 'D':
      // These exact places must be tried before the ending test below, as all of their names end
      // in "ID" and would otherwise become ordinary identifiers. The same names in other places do
      // so: a ram:ID of a party, for example, is an identifier.
      if ((names.is(e, Name::ram_ID) &&
           (under(names, a,
                  {Name::rsm_CrossIndustryInvoice, Name::rsm_ExchangedDocumentContext,
                   Name::ram_GuidelineSpecifiedDocumentContextParameter}) ||
            under(names, a, {Name::rsm_CrossIndustryInvoice, Name::rsm_ExchangedDocument}))) ||
          (names.is(e, Name::ram_LineID) && underLine(names, a, 4) &&
           names.is(a[3], Name::ram_AssociatedDocumentLineDocument)) ||
          (names.is(e, Name::ram_SellerAssignedID) && underLine(names, a, 4) &&
           names.is(a[3], Name::ram_SpecifiedTradeProduct))) {
        return group(Context::plainIdentifier);
      }
      if (endsWith(local, "ID")) return group(Context::identifier);
      return std::nullopt;
    case 'x':
      if (endsWith(local, "TradeTax")) {
        Group found = static_cast<Group>(Context::tradeTax);
        // The header settlement may be at any distance above the tax, so all ancestors are
        // searched until one is found.
        for (const xml::Element& ancestor : a) {
          if (names.is(ancestor, Name::ram_ApplicableHeaderTradeSettlement)) {
            // The bit is added to the context's index, so the result no longer equals the plain
            // trade tax index. Code that needs the index must mask the bit off, and indexes have
            // to stay below 0x80 for the two to remain separable.
            found |= kInHeaderSettlement;
            break;
          }
        }
        return found;
      }
      return std::nullopt;
    case 'd':
      if (names.is(e, Name::ram_BillingSpecifiedPeriod)) return group(Context::billingPeriod);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool lineBilledQuantity(const DocumentNames& names, const xml::Element& element,
                        const Ancestors& ancestors) {
  // The exact depth of 4 makes the delivery the direct parent and guards the read of ancestors[3].
  return names.is(element, Name::ram_BilledQuantity) && underLine(names, ancestors, 4) &&
         names.is(ancestors[3], Name::ram_SpecifiedLineTradeDelivery);
}

}  // namespace accbridge::parser::checks::cii_syntax
