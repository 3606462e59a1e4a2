#pragma once

// The parser's failures. The parser service reports them by their exact class
// (codes 100, 200 and 300), so each derives straight from std::runtime_error
// and nothing derives from them. The message is the whole report: a fixed
// sentence, often followed by the underlying failure's own description.

#include <exception>
#include <stdexcept>
#include <string>

namespace accbridge::parser {

// Missing or unusable input: arguments, the invoice file, the input folder.
class InputFileException final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Output that cannot be written: CSV files, the output folder, the file list.
class OutputFileException final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure while extracting fields, or while converting one file of a folder.
class ProcessingException final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of any failure, for the reports that quote it.
inline std::string messageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "an unknown failure";
  }
}

}  // namespace accbridge::parser
