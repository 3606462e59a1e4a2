#pragma once

// What the Croatian rules of an invoice line, of its item and of its price
// read below them, gathered in one pass over the element's children.
//
// A document has a few elements of its own and many lines, each with an
// item: the rules of those run once per line, so each path they ask about
// is followed here once, in the same pass, instead of once per rule. Each
// element kept is the one the path's first match in document order would
// give, as CroatianScope::first finds it.

#include <optional>

#include "api/parser/checks/croatian_scope.h"
#include "api/parser/checks/names.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

struct CroatianLine {
  // cac:OrderLineReference/cac:OrderReference/cbc:ID, and the despatch's and
  // receipt's cac:DespatchLineReference (cac:ReceiptLineReference)/
  // cac:DocumentReference/cbc:ID: whether the line has one.
  bool orderReference = false;
  bool despatchReference = false;
  bool receiptReference = false;
  std::optional<xml::Element> baseQuantity;  // cac:Price/cbc:BaseQuantity
  std::optional<xml::Element> startDate;     // cac:InvoicePeriod/cbc:StartDate
  std::optional<xml::Element> endDate;       // cac:InvoicePeriod/cbc:EndDate
  // cbc:InvoicedQuantity of an invoice's line, cbc:CreditedQuantity of a
  // credit note's.
  std::optional<xml::Element> quantity;
  std::optional<xml::Element> itemRate;  // cac:Item/cac:ClassifiedTaxCategory/cbc:Percent
};

// `invoice`: the document element is a UBL invoice (not a credit note).
CroatianLine croatianLineOf(const DocumentNames& names, const xml::Element& line, bool invoice);

struct CroatianItem {
  // The codes of its cac:ClassifiedTaxCategory elements.
  CategoryCodes codes;
  // Whether any of those categories has a cbc:Name, and whether any has a
  // cbc:TaxExemptionReason or a cbc:TaxExemptionReasonCode.
  bool categoryName = false;
  bool exemptionReason = false;
  // Over every cac:CommodityClassification/cbc:ItemClassificationCode: there
  // is one; one's listID is `CG`; one has a listID other than `CG`.
  bool classified = false;
  bool classifiedCg = false;
  bool classifiedOther = false;
  std::optional<xml::Element> name;         // cbc:Name
  std::optional<xml::Element> description;  // cbc:Description
};

CroatianItem croatianItemOf(const DocumentNames& names, const xml::Element& item);

struct CroatianPrice {
  std::optional<xml::Element> amount;           // cbc:PriceAmount
  std::optional<xml::Element> allowanceAmount;  // cac:AllowanceCharge/cbc:Amount
  std::optional<xml::Element> allowanceBase;    // cac:AllowanceCharge/cbc:BaseAmount
  std::optional<xml::Element> baseQuantity;     // cbc:BaseQuantity
};

CroatianPrice croatianPriceOf(const DocumentNames& names, const xml::Element& price);

}  // namespace accbridge::parser::checks
