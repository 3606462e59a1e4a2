#include "api/parser/methods/parse_main.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "api/parser/checks/checks_table.h"
#include "api/parser/exceptions/exceptions.h"
#include "api/parser/field_extraction.h"
#include "api/parser/vat_breakdown.h"
#include "api/utils/csv_table_writer.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"

namespace accbridge::parser {

namespace {

// A missing file and a document that is not well-formed are the caller's
// input; any other failure to read (access denied, a folder) passes on as it
// is.
const xml::Document& readInvoice(const std::string& xml_path, xml::Reader& reader) {
  if (isPipeDeviceOrSocket(xml_path)) {
    throw InputFileException("Error reading or parsing XML file: '" + xml_path +
                             "' is not a file but a pipe, a device or a socket");
  }
  try {
    return reader.readFile(platform::pathFromUtf8(xml_path));
  } catch (const xml::FileNotFound& error) {
    throw InputFileException(std::string("Error reading or parsing XML file: ") + error.what());
  } catch (const xml::NotWellFormed& error) {
    throw InputFileException(std::string("Error reading or parsing XML file: ") + error.what());
  }
}

template <typename Extract>
auto buildRows(const Extract& extract) -> decltype(extract()) {
  try {
    return extract();
  } catch (const std::exception& error) {
    throw ProcessingException(std::string("Error processing XML fields: ") + error.what());
  }
}

ExtractedRows buildRows(const FieldMap& map, const xml::Document& document) {
  return buildRows([&] { return extractRows(map, document); });
}

ExtractedRows buildRows(const FieldExtractor& extractor, const xml::Document& document,
                        const xml::Element& top) {
  return buildRows([&] { return extractor.extract(document, top); });
}

// A file that fails part-way keeps what was written before the failure.
void writeCsv(const PreparedCsv& csv, const std::string& csv_path,
              Placing placing = Placing::replace) {
  try {
    writePreparedCsv(csv, platform::pathFromUtf8(csv_path), placing);
  } catch (const std::exception& error) {
    throw OutputFileException(std::string("Error writing to CSV file: ") + error.what());
  }
}

// A file of which neither map reads anything is no invoice the parser knows
// (a stray file, a document of an unknown syntax): converting it to two empty
// tables would report a failure as a success.
bool nothingRead(const ExtractedRows& header, const ExtractedRows& body) {
  if (!body.rows.empty()) return false;
  for (const RowValues& row : header.rows) {
    for (const auto& value : row) {
      if (value && !value->empty()) return false;
    }
  }
  return true;
}

ProcessingException nothingReadFailure(const xml::Element& top) {
  const std::string_view space = top.namespaceName();
  return ProcessingException(
      std::string("Error processing XML fields: no invoice field and no line found; the "
                  "document element is ") +
      std::string(top.localName()) +
      (space.empty() ? std::string(" in no namespace") : " in " + std::string(space)));
}

// An order, a catalogue or an application response has fields an invoice
// map would read (a number, an amount payable): converting it would book it
// as a payable invoice.
ProcessingException notAnInvoiceFailure(const xml::Element& document) {
  return ProcessingException(std::string("Error processing XML fields: the document ") +
                             std::string(document.localName()) + " in " +
                             std::string(document.namespaceName()) + " is not an invoice");
}

}  // namespace

bool isPipeDeviceOrSocket(const std::string& path) {
  using std::filesystem::file_type;
  std::error_code error;
  const file_type kind = std::filesystem::status(platform::pathFromUtf8(path), error).type();
  return kind == file_type::fifo || kind == file_type::socket || kind == file_type::block ||
         kind == file_type::character;
}

MethodParseEracunBase::MethodParseEracunBase(std::string methodName)
    : name(std::move(methodName)), maps_(makeMaps()) {}

MethodParseEracunBase::Maps MethodParseEracunBase::makeMaps() {
  Maps maps;
  maps.header.reserve(kDocumentKinds);
  maps.body.reserve(kDocumentKinds);
  for (int kind = 0; kind < kDocumentKinds; ++kind) {
    maps.header.emplace_back(headerFieldMap(static_cast<DocumentKind>(kind)));
    maps.body.emplace_back(bodyFieldMap(static_cast<DocumentKind>(kind)));
  }
  maps.headerColumns = columnLabels(headerFieldMap());
  maps.bodyColumns = columnLabels(bodyFieldMap());
  return maps;
}

std::optional<std::string> MethodParseEracunBase::get_arg_value(const Arguments& args,
                                                                const std::string& flag) const {
  return flagValue(args, flag);
}

FieldMap MethodParseEracunBase::get_field_map(const std::string& type) {
  if (type == "header") return headerFieldMap();
  if (type == "body") return bodyFieldMap();
  throw std::invalid_argument("Unsupported type");
}

void MethodParseEracunBase::parseXmlFileToCsv(const FieldMap& field_map_obj,
                                              const xml::Document& document,
                                              const std::string& csv_path) const {
  writeCsv(prepareCsv(columnLabels(field_map_obj), buildRows(field_map_obj, document)), csv_path);
}

// The document is read once and both maps are taken from the same tree; as
// with two separate passes, header.csv is complete before body.csv is begun,
// and a failure of the body leaves header.csv in place.
void MethodParseEracunBase::run(const Arguments& args) const {
  const auto xml_path = get_arg_value(args, ARGS_INPUT);
  const auto output_dir = get_arg_value(args, ARGS_DIR);
  if (!xml_path || !output_dir) throw std::invalid_argument("-i and -dir must have values");
  const Extras extras = extrasOf(args);
  platform::createFolders(platform::pathFromUtf8(*output_dir));
  xml::Reader reader;
  ConvertedInvoice converted = convert(*xml_path, reader, extras);
  commit(converted, *output_dir);
}

ConvertedInvoice MethodParseEracunBase::convert(const std::string& xml_path, xml::Reader& reader,
                                                const Extras& extras) const {
  ConvertedInvoice converted;
  try {
    const xml::Document& document = readInvoice(xml_path, reader);
    const DecidingElement deciding = decidingElement(document);
    if (!deciding.kind) throw notAnInvoiceFailure(deciding.element);
    const auto kind = static_cast<int>(*deciding.kind);
    const ExtractedRows header = buildRows(maps_.header[kind], document, deciding.element);
    std::optional<ExtractedRows> body;
    try {
      body = buildRows(maps_.body[kind], document, deciding.element);
    } catch (...) {
      converted.header = prepareCsv(maps_.headerColumns, header);
      throw;
    }
    // The checks read the same tree; an invoice of which nothing could be
    // read gets them too, to learn what it lacks. A stray document read as an
    // invoice for want of anything better is none: it gets no checks.
    const auto checkedKind =
        documentKind(deciding.element.namespaceName(), deciding.element.localName());
    if (extras.checks && checkedKind) {
      converted.checks = buildRows([&] { return checksCsv(document, *checkedKind); });
    }
    if (nothingRead(header, *body)) throw nothingReadFailure(document.root());
    converted.header = prepareCsv(maps_.headerColumns, header);
    converted.body = prepareCsv(maps_.bodyColumns, *body);
    if (extras.vat) {
      converted.vat = prepareCsv(
          vatColumns(), buildRows([&] { return vatRows(deciding.element, *deciding.kind); }));
    }
    if (extras.attachments) {
      converted.attachments = prepareAttachments(deciding.element, *deciding.kind);
    }
  } catch (...) {
    converted.failure = std::current_exception();
  }
  return converted;
}

void MethodParseEracunBase::commit(ConvertedInvoice& converted, const std::string& output_dir,
                                   Placing placing) const {
  if (converted.header)
    writeCsv(*converted.header, platform::joinUtf8Path(output_dir, "header.csv"), placing);
  if (converted.body)
    writeCsv(*converted.body, platform::joinUtf8Path(output_dir, "body.csv"), placing);
  if (converted.vat)
    writeCsv(*converted.vat, platform::joinUtf8Path(output_dir, "vat.csv"), placing);
  if (converted.attachments) {
    PreparedCsv list;
    try {
      list = saveAttachments(*converted.attachments, platform::pathFromUtf8(output_dir));
    } catch (const std::exception& error) {
      throw OutputFileException(std::string("Error writing attachment: ") + error.what());
    }
    writeCsv(list, platform::joinUtf8Path(output_dir, "attachments.csv"), placing);
  }
  if (converted.checks)
    writeCsv(*converted.checks, platform::joinUtf8Path(output_dir, "checks.csv"), placing);
  if (converted.failure) std::rethrow_exception(converted.failure);
}

}  // namespace accbridge::parser
