#pragma once

// The common base of the parser methods: the extraction of one invoice file
// into header.csv (one record of invoice fields) and body.csv (one record per
// invoice line), reporting every failure as one of the parser exceptions.

#include <optional>
#include <string>

#include "api/api_base.h"
#include "api/parser/field_map.h"
#include "xml/xml_reader.h"

namespace accbridge {

class MethodParseEracunBase : public MethodBase {
 public:
  static constexpr const char* ARGS_INPUT = "-i";
  static constexpr const char* ARGS_DIR = "-dir";

  explicit MethodParseEracunBase(std::string methodName) : name(std::move(methodName)) {}

  const std::string& methodName() const override { return name; }

  // The element after the first occurrence of `flag`, whatever it holds; nothing
  // when the flag is absent or last.
  std::optional<std::string> get_arg_value(const Arguments& args, const std::string& flag) const;

  // "header" or "body"; a new map on each call. Any other type throws
  // std::invalid_argument("Unsupported type").
  static parser::FieldMap get_field_map(const std::string& type);

  // Reads the invoice at xml_path and writes the map's rows to csv_path. The
  // CSV file is only created once every row is built.
  void parseXmlFileToCsv(const parser::FieldMap& field_map_obj, const std::string& xml_path,
                         const std::string& csv_path) const;

  // The invoice after -i into header.csv and body.csv in the folder after -dir,
  // which is created when missing and otherwise used as it is. The callers make
  // sure that both values are present and not empty.
  virtual void run(const Arguments& args) const;

  const std::string name;

 protected:
  // The base extraction with a reader that the caller keeps, so that a run
  // over many files reuses one parser and its memory.
  void runWith(const Arguments& args, xml::Reader& reader) const;
};

}  // namespace accbridge
