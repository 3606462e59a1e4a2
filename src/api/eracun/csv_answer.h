#pragma once

// Base of the e-invoice methods whose 200 answer is a table: the answer is read
// as JSON while it arrives, its shape tested and its table converted to CSV
// row by row. Any other answer, or a conversion that fails, leaves the
// response text in the output file; the output changes only once the whole
// answer is in and the outcome known.

#include <string>

#include "api/eracun/request_eracun.h"
#include "api/utils/csv_table_stream.h"

namespace accbridge::eracun {

class CsvAnswerRequest : public ERACUN_REQUEST {
 public:
  using ERACUN_REQUEST::ERACUN_REQUEST;

  // Converts the answer while it arrives, into a CsvAnswerSink.
  Answer run(Arguments& args, const std::string& outputPath) override;
  // Puts the CSV file or the response text in place (CsvAnswerSink). Throws
  // json::ParseError when a 200 answer is not JSON: it is neither a table nor
  // an error text of the service, so the run ends and the output stays as it
  // was.
  void handleOutput(Answer& answer, const std::string& outputPath, const Arguments& args) final;

  // Where the table stands in a 200 answer and what its rows must hold.
  virtual TableShape tableShape() const = 0;

 protected:
  // What takes the answer while it arrives: by default a CsvAnswerSink into
  // the prepared output.
  virtual std::unique_ptr<PendingOutput> makeSink(Answer& answer,
                                                  const std::string& outputPath) const;
};

}  // namespace accbridge::eracun
