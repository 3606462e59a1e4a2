/*
 * Reduces one line, item or price element to a plain struct of what the Croatian rules ask about
 * it. The three readers go through the element's children once with eachNamedChild; optionals hold
 * the first match, while flags turn true and stay so. No rule is judged here: a child that is
 * absent just leaves an empty optional or a false flag, and the rule that reads the struct decides
 * what that means.
 */
#include "api/parser/checks/croatian_line_reading.h"

namespace accbridge::parser::checks {

namespace {

// Calls visit(name, child) for each child whose name is among the checks' names:
// one look in the name table per child, however many names the caller
// picks among.
template <typename Visit>
void eachNamedChild(const DocumentNames& names, const xml::Element& parent, Visit&& visit) {
  for (const xml::Element child : parent.children()) {
    if (const std::optional<Name> name = names.nameOf(child)) visit(*name, child);
  }
}

// Keeps the first element found.
void keep(std::optional<xml::Element>& kept, const xml::Element& found) {
  if (!kept) kept = found;
}

// Keeps the step's first child of the next name, unless an earlier step of
// the same name had one: the first match of the two steps' path.
void keepFirst(std::optional<xml::Element>& kept, const DocumentNames& names,
               const xml::Element& step, Name next) {
  // A step without such a child leaves `kept` empty, so a later step can still fill it: of two
  // cac:Price elements where only the second has a cbc:BaseQuantity, the second's is kept.
  if (!kept) kept = names.child(step, next);
}

// Asks only that the ID element exists; its text is not looked at, so an empty cbc:ID counts too.
bool identified(const DocumentNames& names, const xml::Element& reference, Name document) {
  return names.first(reference, Path{document, Name::cbc_ID}).has_value();
}

// Runs once per category and adds to the same item, so a cbc:Name on one category and the code of
// another end up side by side in the flags.
void addCategory(CroatianItem& item, const DocumentNames& names, const xml::Element& category) {
  std::optional<xml::Element> id;
  eachNamedChild(names, category, [&](Name name, const xml::Element& child) {
    if (name == Name::cbc_ID) keep(id, child);
    if (name == Name::cbc_Name) item.categoryName = true;
    if (name == Name::cbc_TaxExemptionReason || name == Name::cbc_TaxExemptionReasonCode) {
      item.exemptionReason = true;
    }
  });
  // Waits until the pass is over, since the ID may stand after the other children.
  addCategoryCode(item.codes, trimmedXml(textOf(id)));
}

void addClassification(CroatianItem& item, const DocumentNames& names,
                       const xml::Element& classification) {
  for (const xml::Element code : classification.children()) {
    if (!names.is(code, Name::cbc_ItemClassificationCode)) continue;
    item.classified = true;
    const std::optional<std::string_view> list = code.attribute("listID");
    // A code without a listID counts as classified but sets neither list flag. Two codes, one with
    // `CG` and one with another list, set both.
    if (!list) continue;
    if (*list == "CG") {
      item.classifiedCg = true;
    } else {
      item.classifiedOther = true;
    }
  }
}

}  // namespace

CroatianLine croatianLineOf(const DocumentNames& names, const xml::Element& line, bool invoice) {
  const Name quantity = invoice ? Name::cbc_InvoicedQuantity : Name::cbc_CreditedQuantity;
  CroatianLine read;
  eachNamedChild(names, line, [&](Name name, const xml::Element& child) {
    switch (name) {
      case Name::cac_OrderLineReference:
        read.orderReference =
            read.orderReference || identified(names, child, Name::cac_OrderReference);
        break;
      case Name::cac_DespatchLineReference:
        read.despatchReference =
            read.despatchReference || identified(names, child, Name::cac_DocumentReference);
        break;
      case Name::cac_ReceiptLineReference:
        read.receiptReference =
            read.receiptReference || identified(names, child, Name::cac_DocumentReference);
        break;
      case Name::cac_Price:
        keepFirst(read.baseQuantity, names, child, Name::cbc_BaseQuantity);
        break;
      case Name::cac_InvoicePeriod:
        keepFirst(read.startDate, names, child, Name::cbc_StartDate);
        keepFirst(read.endDate, names, child, Name::cbc_EndDate);
        break;
      case Name::cac_Item:
        for (const xml::Element category : child.children()) {
          // Leaves the loop once a rate is held; categories without a cbc:Percent are passed over
          // until then.
          if (read.itemRate) break;
          if (names.is(category, Name::cac_ClassifiedTaxCategory)) {
            keepFirst(read.itemRate, names, category, Name::cbc_Percent);
          }
        }
        break;
      default:
        // The wanted name depends on `invoice`, so it cannot be a case label. A quantity of the
        // other document kind ends here and is ignored.
        if (name == quantity) keep(read.quantity, child);
        break;
    }
  });
  return read;
}

CroatianItem croatianItemOf(const DocumentNames& names, const xml::Element& item) {
  CroatianItem read;
  eachNamedChild(names, item, [&](Name name, const xml::Element& child) {
    if (name == Name::cac_ClassifiedTaxCategory) addCategory(read, names, child);
    if (name == Name::cac_CommodityClassification) addClassification(read, names, child);
    if (name == Name::cbc_Name) keep(read.name, child);
    if (name == Name::cbc_Description) keep(read.description, child);
  });
  return read;
}

CroatianPrice croatianPriceOf(const DocumentNames& names, const xml::Element& price) {
  CroatianPrice read;
  eachNamedChild(names, price, [&](Name name, const xml::Element& child) {
    if (name == Name::cbc_PriceAmount) keep(read.amount, child);
    if (name == Name::cbc_BaseQuantity) keep(read.baseQuantity, child);
    // Amount and base are kept independently: if the first cac:AllowanceCharge has only an amount,
    // the base may come from a later one.
    if (name == Name::cac_AllowanceCharge) {
      keepFirst(read.allowanceAmount, names, child, Name::cbc_Amount);
      keepFirst(read.allowanceBase, names, child, Name::cbc_BaseAmount);
    }
  });
  return read;
}

}  // namespace accbridge::parser::checks
