#pragma once

#include "api/eplati/request_eplati.h"
#include "json/json.h"

namespace accbridge::eplati {

// Lists the statements of a period and downloads each one into the -o
// directory as IZVOD_<number>.<extension>.
class MethodGetBankStatements : public EPLATI_REQUEST {
 public:
  explicit MethodGetBankStatements(platform::HttpClient& http)
      : EPLATI_REQUEST(http, "GetBankStatements", "getbankstatements") {}
  std::vector<std::string> getRequiredParams() const override {
    return extended(EPLATI_REQUEST::getRequiredParams(), {"merDateFrom", "merDateTo"});
  }
  std::vector<std::string> getOptionalParams() const override {
    return extended(EPLATI_REQUEST::getOptionalParams(), {"merFormat"});
  }
  // The list of statements is a short answer read whole: it is not written
  // out, its links are followed.
  Answer run(Arguments& args, const std::string& outputPath) override {
    return REQUEST::run(args, outputPath);
  }
  // The -o folder, created when missing and known to take files.
  void prepareOutput(Answer& answer, const std::string& outputPath) const override;
  // Throws ResponseCouldNotBeParsedToJSON (a folder the run created is
  // removed again), and
  // DownloadFailed with the 1-based number of the first statement that could
  // not be saved (a link whose final answer is not a 2xx status included);
  // the statements before it stay saved.
  void handleOutput(Answer& answer, const std::string& outputPath, const Arguments& args) override;

  // "IZVOD_" and the number, at least three digits, and the extension that
  // the statement's "format" member chooses.
  static std::string statementFileName(std::size_t number, const json::Value& format);

 private:
  void saveStatement(const json::Value& statement, platform::OutputFolder& folder,
                     std::size_t number);
};

}  // namespace accbridge::eplati
