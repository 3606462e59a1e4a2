#pragma once

// The common base of the parser methods: the extraction of one invoice file
// into header.csv (one record of invoice fields) and body.csv (one record per
// invoice line), reporting every failure as one of the parser exceptions.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/arguments.h"
#include "api/parser/attachments.h"
#include "api/parser/extras.h"
#include "api/parser/field_extraction.h"
#include "api/parser/field_map.h"
#include "api/parser/prepared_csv.h"
#include "xml/xml_reader.h"

namespace accbridge::parser {

// One invoice converted away from the file system: the CSV files it gives, as
// far as the conversion got, and the failure that stopped it there.
struct ConvertedInvoice {
  std::optional<PreparedCsv> header;
  std::optional<PreparedCsv> body;  // only after a header
  // Asked for with -extra, and made only for an invoice whose tables are made.
  std::optional<PreparedCsv> vat;
  std::optional<PreparedAttachments> attachments;
  // Also for an invoice of which nothing could be read: it says what is
  // missing.
  std::optional<PreparedCsv> checks;
  std::exception_ptr failure;  // reading the document or building rows
};

// Whether the path (a link followed) names a pipe, a device or a socket: no
// invoice, and opening a pipe would wait for a writer that may never come.
bool isPipeDeviceOrSocket(const std::string& path);

class MethodParseEracunBase {
 public:
  static constexpr const char* ARGS_INPUT = "-i";
  static constexpr const char* ARGS_DIR = "-dir";

  explicit MethodParseEracunBase(std::string methodName);
  virtual ~MethodParseEracunBase() = default;
  MethodParseEracunBase(const MethodParseEracunBase&) = delete;
  MethodParseEracunBase& operator=(const MethodParseEracunBase&) = delete;

  const std::string name;  // the text given after -method

  // The element after the first occurrence of `flag`, whatever it holds; nothing
  // when the flag is absent or last.
  std::optional<std::string> get_arg_value(const Arguments& args, const std::string& flag) const;

  // "header" or "body"; a new map on each call. Any other type throws
  // std::invalid_argument("Unsupported type").
  static FieldMap get_field_map(const std::string& type);

  // The rows that the map describes in the parsed invoice, written to
  // csv_path. The CSV file is only created once every row is built.
  void parseXmlFileToCsv(const FieldMap& field_map_obj, const xml::Document& document,
                         const std::string& csv_path) const;

  // The invoice after -i into header.csv and body.csv in the folder after -dir,
  // which is created when missing and otherwise used as it is, with the extras
  // after -extra. The callers make sure that both values are present and not
  // empty.
  virtual void run(const Arguments& args) const;

 protected:
  // Reads the invoice and prepares both files. Never throws: a failure is
  // kept in the result. Safe to call from several threads, each with its own
  // reader.
  ConvertedInvoice convert(const std::string& xml_path, xml::Reader& reader,
                           const Extras& extras) const;
  // Writes what `convert` prepared into `output_dir`, header.csv first, then
  // body.csv, vat.csv, the attachments, attachments.csv and checks.csv, each table placed
  // as `placing` says, then rethrows the failure that stopped the conversion.
  void commit(ConvertedInvoice& converted, const std::string& output_dir,
              Placing placing = Placing::replace) const;

 private:
  // Built once per run, not once per document. Every kind's maps have the
  // same columns.
  struct Maps {
    std::vector<FieldExtractor> header;  // by DocumentKind
    std::vector<std::string> headerColumns;
    std::vector<FieldExtractor> body;
    std::vector<std::string> bodyColumns;
  };
  static Maps makeMaps();
  const Maps maps_;
};

}  // namespace accbridge::parser
