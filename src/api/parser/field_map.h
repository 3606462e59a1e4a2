#pragma once

// What the parser extracts from an invoice: a field map names the element
// paths to read and the column label each value goes under. Every syntax the
// parser reads has one header map and one body map, written as data below;
// the extraction itself knows no syntax.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace accbridge::parser {

// A test that the elements at one step of a field path must pass to be gone
// through; an element that fails it is passed over as if it were not there.
struct StepTest {
  enum class Kind {
    attributeEquals,  // the element's attribute `probe` (no namespace) is exactly `value`
    notFlagged,       // the first match of the element path `probe` below the element
                      // does not hold an XML Schema boolean true ("true" or "1", white
                      // space around it ignored)
  };
  std::string step;  // the step it applies to, "prefix:LocalName", wherever it stands
  Kind kind;
  std::string probe;
  std::string value;  // attributeEquals only
};

// Another place to read a field from, tried when the field's own path gives
// nothing usable.
struct Fallback {
  enum class When {
    noElement,  // the field's element path matches no element
    emptyCell,  // the field's value would be an empty cell (no element, no text, "")
  };
  When when;
  std::string path;
  std::optional<StepTest> test;
};

// How a value is written.
enum class ValueForm {
  asIs,
  // A date in the UN/CEFACT format "102" (CCYYMMDD, said by the element's
  // format attribute) as ISO YYYY-MM-DD, the way UBL writes its dates; any
  // other text as it stands.
  cefactDate,
};

struct Field {
  Field(std::string fieldPath, std::string fieldLabel, std::optional<StepTest> stepTest = {},
        std::optional<Fallback> otherPlace = {}, ValueForm valueForm = ValueForm::asIs)
      : path(std::move(fieldPath)),
        label(std::move(fieldLabel)),
        test(std::move(stepTest)),
        fallback(std::move(otherPlace)),
        form(valueForm) {}

  std::string path;              // steps "prefix:LocalName" joined by "/", optionally "@attribute"
  std::string label;             // the column label; two fields may share one
  std::optional<StepTest> test;  // for the elements on `path`; a fallback has its own
  std::optional<Fallback> fallback;  // where the value comes from when the path gives none
  ValueForm form;
};

struct FieldMap {
  // With a root, one row per element found at that path; without, one row for
  // the whole document.
  std::optional<std::string> root;
  std::vector<Field> fields;
};

// The fixed prefixes of field paths and the namespace names they stand for,
// for every syntax. Only namespace names decide a match; a document's own
// prefixes do not.
constexpr std::size_t kNamespacePrefixes = 9;
const std::array<std::pair<std::string_view, std::string_view>, kNamespacePrefixes>&
namespacePrefixes();

// What a document is. The three UBL kinds differ only in what their lines and
// quantities are called; a cross-industry invoice has maps of its own with
// the same columns.
enum class DocumentKind { invoice, creditNote, debitNote, crossIndustryInvoice };
constexpr int kDocumentKinds = 4;

// An element that is a document of either syntax: a UBL 2 document (local
// name <Name> in the namespace of the same name) or a cross-industry one
// (local name CrossIndustry... in a UN/CEFACT standard namespace). An invoice
// has the kind it is read as; any other document (an order, a catalogue, an
// application response) has none.
struct DocumentElement {
  std::optional<DocumentKind> kind;
};

// What an element of this namespace name and local name is, or nothing for an
// element that is no document.
std::optional<DocumentElement> documentElement(std::string_view namespaceName,
                                               std::string_view localName);

// The kind of invoice that an element of this namespace name and local name
// is, or nothing for any other element.
std::optional<DocumentKind> documentKind(std::string_view namespaceName,
                                         std::string_view localName);

// The document-level fields, one row per document.
FieldMap headerFieldMap(DocumentKind kind = DocumentKind::invoice);
// The fields of each line, one row per cac:InvoiceLine, cac:CreditNoteLine,
// cac:DebitNoteLine or ram:IncludedSupplyChainTradeLineItem; the columns are
// the same for every kind.
FieldMap bodyFieldMap(DocumentKind kind = DocumentKind::invoice);

}  // namespace accbridge::parser
