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

// The writer closes the file in its destructor when a step fails, so the file
// keeps what was written before the failure. One TextRow serves every record:
// its labels are set once and its value strings keep their storage.
void writeRows(const FieldMap& map, const ExtractedRows& extracted, const std::string& csv_path) {
  try {
    CsvTableWriter writer(platform::pathFromUtf8(csv_path));
    writer.writeHeader(columnLabels(map));
    TextRow row;
    row.reserve(extracted.labels.size());
    for (const std::string& label : extracted.labels) row.emplace_back(label, std::nullopt);
    for (const RowValues& values : extracted.rows) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        auto& cell = row[i].second;
        if (!values[i]) {
          cell.reset();
        } else if (cell) {
          cell->assign(*values[i]);
        } else {
          cell.emplace(*values[i]);
        }
      }
      writer.writeRow(row);
    }
    writer.close();
  } catch (const std::exception& error) {
    throw OutputFileException(std::string("Error writing to CSV file: ") + error.what());
  }
}

}  // namespace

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
  writeRows(field_map_obj, buildRows(field_map_obj, document), csv_path);
}

// The document is read once and both maps are taken from the same tree; as
// with two separate passes, header.csv is complete before body.csv is begun,
// and a failure of the body leaves header.csv in place.
void MethodParseEracunBase::run(const Arguments& args) const {
  xml::Reader reader;
  runWith(args, reader);
}

void MethodParseEracunBase::runWith(const Arguments& args, xml::Reader& reader) const {
  const auto xml_path = get_arg_value(args, ARGS_INPUT);
  const auto output_dir = get_arg_value(args, ARGS_DIR);
  if (!xml_path || !output_dir) throw std::invalid_argument("-i and -dir must have values");

  platform::createFolders(platform::pathFromUtf8(*output_dir));
  const xml::Document& document = readInvoice(*xml_path, reader);
  parseXmlFileToCsv(get_field_map("header"), document,
                    platform::joinUtf8Path(*output_dir, "header.csv"));
  const xml::Element top = document.root();
  parseXmlFileToCsv(bodyFieldMap(documentKind(top.namespaceName(), top.localName())), document,
                    platform::joinUtf8Path(*output_dir, "body.csv"));
}

}  // namespace accbridge::parser
