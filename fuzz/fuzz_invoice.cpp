// The parser's invoice extraction: an invoice file read into header and line
// records and written as CSV, the way a parser run does it.
//
// Input: the bytes of an invoice file. Checks: a file that is not a
// well-formed document is reported as bad input (InputFileException) and
// nothing else ever fails (no other exception, no sanitizer report, no
// runaway memory), except that a document that is not an invoice and one of
// which nothing is read are refused (ProcessingException) without touching a
// CSV file; the element read from is the document element or an envelope's
// first document, found here by a walk of its own; each CSV file holds the
// column labels of the document kind's map and then exactly the rows
// extracted below that element, each label's value in each of its columns;
// and
// a reader that read another document before gives the same rows as a fresh
// one, from the file as from the bytes. The run asks for both extras:
// vat.csv holds one record per breakdown that a walk of its own finds, and
// the output folder holds nothing but the tables and the folder
// `attachments`, which holds exactly the files that attachments.csv names,
// each a plain file of the listed size under a name that is safe on Windows.
// The run also asks for the checks: checks.csv is a table of five columns
// whose records are those the checks give for the tree read afresh, errors
// before warnings; a refused invoice of which nothing is read may have it, a
// document that is no invoice never.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/parser/checks/checks_table.h"
#include "api/parser/exceptions/exceptions.h"
#include "api/parser/field_extraction.h"
#include "api/parser/methods/parse_main.h"
#include "support/csv_oracle.h"
#include "support/fuzz_support.h"
#include "xml/xml_reader.h"

using namespace accbridge;
using accbridge::fuzz::fail;

namespace {

// Something the shared reader reads between inputs, so that every input meets
// a reader that still holds an earlier document.
constexpr std::string_view kOtherDocument =
    "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' "
    "xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2' "
    "xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2'>"
    "<cbc:ID>R-1</cbc:ID><cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item><cbc:Name>a &amp; b"
    "</cbc:Name></cac:Item></cac:InvoiceLine></Invoice>";

// The records a map's CSV file must hold: the column labels, then for each
// row the value of each column's label (an absent value is an empty field).
fuzz::Records expectedRecords(const parser::FieldMap& map, const parser::ExtractedRows& rows) {
  fuzz::Records records;
  const std::vector<std::string> columns = parser::columnLabels(map);
  records.push_back(columns);
  for (const parser::RowValues& values : rows.rows) {
    FUZZ_CHECK(values.size() == rows.labels.size(), "a row without a value per label");
    std::vector<std::string> record;
    for (const std::string& column : columns) {
      std::size_t index = 0;
      while (index < rows.labels.size() && rows.labels[index] != column) ++index;
      FUZZ_CHECK(index < rows.labels.size(), "a column whose label no row carries");
      record.emplace_back(values[index] ? *values[index] : std::string_view());
    }
    records.push_back(std::move(record));
  }
  return records;
}

// What an element is, by its names: nothing for no document; else the kind
// of invoice, or nothing for another document.
std::optional<std::optional<parser::DocumentKind>> documentOf(const xml::Element& element) {
  using parser::DocumentKind;
  const std::string space(element.namespaceName());
  const std::string name(element.localName());
  if (space == "urn:oasis:names:specification:ubl:schema:xsd:" + name + "-2" && !name.empty()) {
    if (name == "Invoice" || name == "FreightInvoice" || name == "SelfBilledInvoice")
      return std::optional(DocumentKind::invoice);
    if (name == "CreditNote" || name == "SelfBilledCreditNote")
      return std::optional(DocumentKind::creditNote);
    if (name == "DebitNote") return std::optional(DocumentKind::debitNote);
    return std::optional<DocumentKind>();
  }
  const std::string cefact = "urn:un:unece:uncefact:data:standard:";
  if (space.rfind(cefact, 0) == 0 && name.rfind("CrossIndustry", 0) == 0) {
    if (name == "CrossIndustryInvoice") return std::optional(DocumentKind::crossIndustryInvoice);
    return std::optional<DocumentKind>();
  }
  return std::nullopt;
}

bool isExtensionBlock(const xml::Element& element) {
  return element.localName() == "UBLExtensions" &&
         element.namespaceName() ==
             "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";
}

// The element an invoice is read from and its kind (nothing: not an invoice):
// the document element when it is a document, else the first document met
// going depth first through children, extension blocks not entered; else the
// document element, as an invoice.
std::pair<xml::Element, std::optional<parser::DocumentKind>> readFrom(
    const xml::Document& document) {
  const xml::Element top = document.root();
  if (auto kind = documentOf(top)) return {top, *kind};
  std::vector<xml::Element> pending;  // in reverse document order
  const auto pushChildren = [&](const xml::Element& parent) {
    const std::size_t start = pending.size();
    for (const xml::Element child : parent.children()) pending.push_back(child);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(start), pending.end());
  };
  pushChildren(top);
  while (!pending.empty()) {
    const xml::Element element = pending.back();
    pending.pop_back();
    if (isExtensionBlock(element)) continue;
    if (auto kind = documentOf(element)) return {element, *kind};
    pushChildren(element);
  }
  return {top, parser::DocumentKind::invoice};
}

// Nothing read: every header value empty and no line, with the maps of the
// element's own kind.
bool nothingRead(const xml::Document& document, const xml::Element& top,
                 parser::DocumentKind kind) {
  if (!parser::extractRows(parser::bodyFieldMap(kind), document, top).rows.empty()) return false;
  const parser::ExtractedRows header =
      parser::extractRows(parser::headerFieldMap(kind), document, top);
  for (const auto& value : header.rows.at(0)) {
    if (value && !value->empty()) return false;
  }
  return true;
}

// Refused as no invoice, or as a document of which nothing is read.
bool refused(const xml::Document& document) {
  const auto [top, kind] = readFrom(document);
  return !kind || nothingRead(document, top, *kind);
}

bool named(const xml::Element& element, std::string_view space, std::string_view local) {
  return element.localName() == local && element.namespaceName() == space;
}

constexpr std::string_view kCac =
    "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
constexpr std::string_view kRsm = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::string_view kRam =
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";

// UBL: the subtotals of the invoice's own totals; CII: the taxes of the first
// header settlement of the first transaction.
std::size_t breakdowns(const xml::Element& top, parser::DocumentKind kind) {
  std::size_t count = 0;
  if (kind != parser::DocumentKind::crossIndustryInvoice) {
    for (const xml::Element total : top.children()) {
      if (!named(total, kCac, "TaxTotal")) continue;
      for (const xml::Element sub : total.children()) count += named(sub, kCac, "TaxSubtotal");
    }
    return count;
  }
  for (const xml::Element transaction : top.children()) {
    if (!named(transaction, kRsm, "SupplyChainTradeTransaction")) continue;
    for (const xml::Element settlement : transaction.children()) {
      if (!named(settlement, kRam, "ApplicableHeaderTradeSettlement")) continue;
      for (const xml::Element tax : settlement.children()) {
        count += named(tax, kRam, "ApplicableTradeTax");
      }
      return count;
    }
    return count;
  }
  return count;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Not a name Windows would refuse, run, or take for a device or a stream.
bool safeOnWindows(const std::string& name) {
  if (name.empty() || name.size() > 255 * 3 || name.back() == '.' || name.back() == ' ') {
    return false;
  }
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      return false;
    }
  }
  const std::string lower = lowerCase(name);
  for (const char* runnable : {".exe", ".js", ".lnk", ".hta", ".bat", ".cmd", ".scr", ".vbs",
                               ".ps1", ".msi", ".jar", ".url", ".com", ".pif", ".wsf", ".reg"}) {
    const std::string_view tail(runnable);
    if (lower.size() >= tail.size() &&
        lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0) {
      return false;
    }
  }
  std::string stem = lower.substr(0, lower.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const std::set<std::string> devices = [] {
    std::set<std::string> names = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (char digit = '0'; digit <= '9'; ++digit) {
      names.insert(std::string("com") + digit);
      names.insert(std::string("lpt") + digit);
    }
    return names;
  }();
  return devices.count(stem) == 0;
}

fuzz::Records readTable(const std::filesystem::path& path, std::size_t columns) {
  const std::string written = fuzz::readFile(path);
  std::string error;
  const auto records = fuzz::readCsv(written, error);
  if (!records) fail(("an extra table is malformed: " + error).c_str(), fuzz::printable(written));
  for (const auto& record : *records) {
    if (record.size() != columns) fail("an extra table has a record of another width", written);
  }
  return *records;
}

void checkExtras(const std::filesystem::path& dir, const xml::Element& top,
                 parser::DocumentKind kind) {
  const std::set<std::string> allowed = {"invoice.xml", "header.csv",  "body.csv",       "vat.csv",
                                         "checks.csv",  "attachments", "attachments.csv"};
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (allowed.count(entry.path().filename().string()) == 0) {
      fail("the run wrote outside its tables and attachments", entry.path().string());
    }
  }
  const fuzz::Records vat = readTable(dir / "vat.csv", 7);
  FUZZ_CHECK(vat.size() == 1 + breakdowns(top, kind), "vat.csv misses or adds a breakdown");
  const fuzz::Records listed = readTable(dir / "attachments.csv", 9);
  std::set<std::string> saved;
  for (std::size_t row = 1; row < listed.size(); ++row) {
    const std::string& name = listed[row][5];
    FUZZ_CHECK(listed[row][0] == std::to_string(row), "attachments are not numbered in order");
    if (name.empty()) continue;
    FUZZ_CHECK(safeOnWindows(name), "an attachment got a name unsafe on Windows");
    FUZZ_CHECK(saved.insert(name).second, "two attachments got one name");
    const std::filesystem::path file = dir / "attachments" / name;
    FUZZ_CHECK(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)) &&
                   std::to_string(std::filesystem::file_size(file)) == listed[row][6],
               "a listed attachment is not the file of its size");
  }
  std::set<std::string> found;
  if (std::filesystem::exists(dir / "attachments")) {
    for (const auto& entry : std::filesystem::directory_iterator(dir / "attachments")) {
      found.insert(entry.path().filename().string());
    }
  }
  FUZZ_CHECK(found == saved, "the attachments folder holds other files than the list names");
}

// checks.csv holds the records the checks give for the document, errors
// first.
void checkChecks(const std::filesystem::path& dir, const xml::Document& document,
                 parser::DocumentKind kind) {
  const fuzz::Records written = readTable(dir / "checks.csv", 5);
  FUZZ_CHECK(fuzz::readFile(dir / "checks.csv") == parser::checksCsv(document, kind).bytes,
             "checks.csv holds other records than the checks give");
  FUZZ_CHECK(written[0] == parser::checksColumns(), "checks.csv has other column labels");
  bool warnings = false;
  for (std::size_t row = 1; row < written.size(); ++row) {
    const std::string& level = written[row][1];
    FUZZ_CHECK(level == "greška" || level == "upozorenje", "a check has an unknown level");
    if (level == "upozorenje") warnings = true;
    FUZZ_CHECK(!(warnings && level == "greška"), "an error follows a warning in checks.csv");
    FUZZ_CHECK(!written[row][0].empty() && written[row][3].rfind('/', 0) == 0,
               "a check has no rule id or no place");
  }
}

bool sameRows(const parser::ExtractedRows& a, const parser::ExtractedRows& b) {
  return a.labels == b.labels && a.rows == b.rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static xml::Reader sharedReader;
  static const parser::MethodParseEracunBase method("ParseEracun");
  const std::string_view input = fuzz::asText(data, size);
  const auto& dir = fuzz::scratchDir();
  const std::string invoicePath = (dir / "invoice.xml").string();
  fuzz::writeFile(invoicePath, input);
  constexpr std::string_view kEarlier = "left by an earlier run";
  fuzz::writeFile(dir / "header.csv", kEarlier);
  fuzz::writeFile(dir / "body.csv", kEarlier);
  std::filesystem::remove_all(dir / "attachments");
  std::filesystem::remove(dir / "vat.csv");
  std::filesystem::remove(dir / "attachments.csv");
  std::filesystem::remove(dir / "checks.csv");

  std::optional<xml::Document> fresh;
  try {
    fresh.emplace(xml::parseText(input));
  } catch (const xml::NotWellFormed&) {
  } catch (const xml::ReadError& error) {
    fail("reading bytes failed other than as a malformed document", error.what());
  }

  // The parser's own run: the file read once, header.csv, then body.csv.
  try {
    method.run({"-i", invoicePath, "-dir", dir.string(), "-extra", "vat,attachments,checks"});
  } catch (const parser::InputFileException& error) {
    FUZZ_CHECK(!fresh, "a document read from bytes was refused from its file");
    FUZZ_CHECK(fuzz::readFile(dir / "header.csv") == kEarlier &&
                   fuzz::readFile(dir / "body.csv") == kEarlier,
               "a refused document touched a CSV file");
    return 0;
  } catch (const parser::ProcessingException& error) {
    // Only a document that is no invoice or of which nothing is read.
    FUZZ_CHECK(fresh && refused(*fresh), "an invoice with fields was refused");
    FUZZ_CHECK(fuzz::readFile(dir / "header.csv") == kEarlier &&
                   fuzz::readFile(dir / "body.csv") == kEarlier,
               "a refused document touched a CSV file");
    FUZZ_CHECK(!std::filesystem::exists(dir / "vat.csv") &&
                   !std::filesystem::exists(dir / "attachments.csv") &&
                   !std::filesystem::exists(dir / "attachments"),
               "a refused document got extra tables");
    if (std::filesystem::exists(dir / "checks.csv")) {
      const auto top = readFrom(*fresh).first;
      const auto kind = parser::documentKind(top.namespaceName(), top.localName());
      FUZZ_CHECK(kind.has_value(), "a document that is no invoice got checks.csv");
      checkChecks(dir, *fresh, *kind);
    }
    return 0;
  } catch (const std::exception& error) {
    fail("the extraction failed other than with bad input", error.what());
  }
  if (!fresh) fail("a malformed document was extracted from its file", fuzz::printable(input));
  FUZZ_CHECK(!refused(*fresh), "a document that is no invoice or gives nothing was converted");

  const auto [top, readAs] = readFrom(*fresh);
  const parser::DocumentKind kind = *readAs;
  const parser::DecidingElement deciding = parser::decidingElement(*fresh);
  FUZZ_CHECK(deciding.element.index() == top.index() && deciding.kind == readAs,
             "the invoice is read from another element than the walk finds");
  checkExtras(dir, top, kind);
  const auto checkedKind = parser::documentKind(top.namespaceName(), top.localName());
  FUZZ_CHECK(std::filesystem::exists(dir / "checks.csv") == checkedKind.has_value(),
             "an invoice got no checks.csv, or a stray document got one");
  if (checkedKind) checkChecks(dir, *fresh, *checkedKind);
  (void)sharedReader.parseText(kOtherDocument);
  for (const char* type : {"header", "body"}) {
    const parser::FieldMap map =
        std::string(type) == "header" ? parser::headerFieldMap(kind) : parser::bodyFieldMap(kind);
    const parser::ExtractedRows rows = parser::extractRows(map, *fresh, top);
    const xml::Document& reread = sharedReader.parseText(input);
    const parser::ExtractedRows again =
        parser::extractRows(map, reread, xml::Element(reread, top.index()));
    FUZZ_CHECK(sameRows(rows, again), "a reused reader gives other rows than a fresh one");

    const std::string written = fuzz::readFile(dir / (std::string(type) + ".csv"));
    std::string error;
    const auto records = fuzz::readCsv(written, error);
    if (!records) fail(("a CSV file is malformed: " + error).c_str(), fuzz::printable(written));
    if (*records != expectedRecords(map, rows)) {
      fail("a CSV file does not hold the extracted rows", fuzz::printable(written, 600));
    }
  }
  return 0;
}
