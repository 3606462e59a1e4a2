/*
 * Builds the help text in three parts: the fixed usage lines, one line for each service in the
 * order of `apis`, and the fixed notes on flags and output. The service lines are made from what
 * each object reports of itself, so a new service needs no change here.
 */
#include "usage_text.h"

#include <algorithm>

namespace accbridge {

std::vector<std::string> usageLines(const std::vector<std::unique_ptr<API_BASE>>& apis) {
  std::vector<std::string> lines = {
      "Usage: accbridge <service> -method <method> -o <output file> [-<name> <value> ...]",
      "       accbridge --version",
      "       accbridge --help | -h",
      "",
      "Services and their methods:",
  };
  for (const auto& api : apis) {
    std::string line = "  " + api->identifier();
    // Method names start at column 22, or one space after a longer identifier: one of 10 letters
    // makes 12 characters, padded to 22; one of 25 makes 27, extended to 28.
    line.resize(std::max<std::size_t>(line.size() + 1, 22), ' ');
    // Empty before the first name and ", " from then on, so a service without methods ends in
    // plain padding.
    std::string separator;
    for (const std::string& name : api->methodNames()) {
      line += separator + name;
      separator = ", ";
    }
    lines.push_back(line);
  }
  lines.insert(lines.end(),
               {
                   "",
                   "Parser flags:",
                   "  -i <file or folder>   the invoice (ParseEracun) or the folder of "
                   "invoices (ParseFolder)",
                   "  -dir <folder>         where header.csv and body.csv go",
                   "  -extra vat,attachments,checks",
                   "                        also vat.csv, attachments.csv with the "
                   "embedded files in attachments/, and checks.csv with the rules the "
                   "invoice breaks",
                   "",
                   "Each run prints a \"Running\" line and at most one outcome line; "
                   "its result goes into the file after -o.",
                   "The web services' names and parameters, the result files and the "
                   "exit statuses are described in README.md, at the root of the "
                   "accbridge sources.",
               });
  return lines;
}

}  // namespace accbridge
