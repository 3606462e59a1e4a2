#include "api/parser/methods/parse_main.h"

#include <stdexcept>
#include <vector>

#include "api/parser/exceptions/exceptions.h"
#include "api/parser/field_extraction.h"
#include "api/utils/csv_table_writer.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace accbridge::parser {

namespace {

// A missing file and a document that is not well-formed are the caller's
// input; any other failure to read (access denied, a folder) passes on as it
// is.
const xml::Document& readInvoice(const std::string& xml_path, xml::Reader& reader) {
  try {
    return reader.readFile(platform::pathFromUtf8(xml_path));
  } catch (const xml::FileNotFound& error) {
    throw InputFileException(std::string("Error reading or parsing XML file: ") + error.what());
  } catch (const xml::NotWellFormed& error) {
    throw InputFileException(std::string("Error reading or parsing XML file: ") + error.what());
  }
}

ExtractedRows buildRows(const FieldMap& map, const xml::Document& document) {
  try {
    return extractRows(map, document);
  } catch (const std::exception& error) {
    throw ProcessingException(std::string("Error processing XML fields: ") + error.what());
  }
}

// A file that fails part-way keeps what was written before the failure.
void writeCsv(const PreparedCsv& csv, const std::string& csv_path) {
  try {
    writePreparedCsv(csv, platform::pathFromUtf8(csv_path));
  } catch (const std::exception& error) {
    throw OutputFileException(std::string("Error writing to CSV file: ") + error.what());
  }
}

}  // namespace

MethodParseEracunBase::MethodParseEracunBase(std::string methodName)
    : name(std::move(methodName)),
      maps_{headerFieldMap(),
            columnLabels(headerFieldMap()),
            {bodyFieldMap(DocumentKind::invoice), bodyFieldMap(DocumentKind::creditNote),
             bodyFieldMap(DocumentKind::debitNote)},
            columnLabels(bodyFieldMap())} {}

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
  platform::createFolders(platform::pathFromUtf8(*output_dir));
  xml::Reader reader;
  commit(convert(*xml_path, reader), *output_dir);
}

ConvertedInvoice MethodParseEracunBase::convert(const std::string& xml_path,
                                                xml::Reader& reader) const {
  ConvertedInvoice converted;
  try {
    const xml::Document& document = readInvoice(xml_path, reader);
    converted.header = prepareCsv(maps_.headerColumns, buildRows(maps_.header, document));
    const xml::Element top = document.root();
    const auto kind = documentKind(top.namespaceName(), top.localName());
    converted.body =
        prepareCsv(maps_.bodyColumns, buildRows(maps_.body[static_cast<int>(kind)], document));
  } catch (...) {
    converted.failure = std::current_exception();
  }
  return converted;
}

void MethodParseEracunBase::commit(const ConvertedInvoice& converted,
                                   const std::string& output_dir) const {
  if (converted.header)
    writeCsv(*converted.header, platform::joinUtf8Path(output_dir, "header.csv"));
  if (converted.body) writeCsv(*converted.body, platform::joinUtf8Path(output_dir, "body.csv"));
  if (converted.failure) std::rethrow_exception(converted.failure);
}

}  // namespace accbridge::parser
