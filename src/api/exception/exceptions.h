#pragma once

// The outcome exceptions. Each one ends a run with exit status 0 and one fixed
// line on standard output, printed by runApi. They deliberately share no base
// of their own: every class derives straight from std::runtime_error, and its
// message (never printed) is a short description of the failure.

#include <stdexcept>
#include <string>

namespace accbridge {

class MethodNotFoundException : public std::runtime_error {
 public:
  MethodNotFoundException() : std::runtime_error("") {}
  std::string outcomeLine() const { return "Method argument missing"; }
};

class MethodNotSupportedException : public std::runtime_error {
 public:
  MethodNotSupportedException() : std::runtime_error("") {}
  std::string outcomeLine() const { return "Method not supported"; }
};

class OutputNotFoundException : public std::runtime_error {
 public:
  OutputNotFoundException() : std::runtime_error("") {}
  std::string outcomeLine() const { return "Output argument missing"; }
};

class OutputFilepathNotFoundException : public std::runtime_error {
 public:
  OutputFilepathNotFoundException() : std::runtime_error("") {}
  std::string outcomeLine() const { return "Output file path is missing"; }
};

class ParameterNotProvidedException : public std::runtime_error {
 public:
  explicit ParameterNotProvidedException(std::string paramName)
      : std::runtime_error("Parameter not provided"), paramName(std::move(paramName)) {}
  std::string outcomeLine() const { return "Missing input argument: " + paramName; }
  std::string paramName;
};

class HeaderNotProvidedException : public std::runtime_error {
 public:
  explicit HeaderNotProvidedException(std::string headerName)
      : std::runtime_error("Header not provided"), headerName(std::move(headerName)) {}
  std::string outcomeLine() const { return "Missing input header: " + headerName; }
  std::string headerName;
};

class ExtraArgumentNotProvidedException : public std::runtime_error {
 public:
  explicit ExtraArgumentNotProvidedException(std::string headerName)
      : std::runtime_error("Extra argument not provided"), headerName(std::move(headerName)) {}
  std::string outcomeLine() const { return "Missing input extra argument: " + headerName; }
  std::string headerName;
};

class RequestFailed : public std::runtime_error {
 public:
  explicit RequestFailed(int statusCode)
      : std::runtime_error("Request failed"), statusCode(statusCode) {}
  std::string outcomeLine() const {
    return "Request failed with status: " + std::to_string(statusCode);
  }
  int statusCode;
};

class RequestCompletedWithEmptyResponse : public std::runtime_error {
 public:
  RequestCompletedWithEmptyResponse() : std::runtime_error("Empty response") {}
  std::string outcomeLine() const { return "Request completed with no data"; }
};

class ResponseCouldNotBeParsedToJSON : public std::runtime_error {
 public:
  ResponseCouldNotBeParsedToJSON() : std::runtime_error("JSON Parsing failed") {}
  std::string outcomeLine() const { return "Response could not be parsed to JSON"; }
};

class ResponseCouldNotBeParsedToXML : public std::runtime_error {
 public:
  ResponseCouldNotBeParsedToXML() : std::runtime_error("XML Parsing failed") {}
  std::string outcomeLine() const { return "Response could not be parsed to XML"; }
};

class ResponseWriterFailed : public std::runtime_error {
 public:
  ResponseWriterFailed() : std::runtime_error("Saving response failed") {}
  std::string outcomeLine() const { return "Response could not be written to output file"; }
};

class DownloadFailed : public std::runtime_error {
 public:
  explicit DownloadFailed(int info) : std::runtime_error("Download failed"), info(info) {}
  std::string outcomeLine() const { return "File download failed for: " + std::to_string(info); }
  int info;
};

// The three endings of a Send whose document may have reached the service
// but whose result is not in the output file. A caller must never take them
// for "nothing was sent": sending again could deliver the document twice.

// The request went out (wholly or in part) and no whole answer came back.
class DocumentPossiblySent : public std::runtime_error {
 public:
  DocumentPossiblySent() : std::runtime_error("Document possibly sent") {}
  std::string outcomeLine() const { return "Document possibly sent, no response received"; }
};

// The answer came back, but the output could not take it: it was saved to
// the file `info` instead.
class DocumentSentResponseSaved : public std::runtime_error {
 public:
  explicit DocumentSentResponseSaved(std::string info)
      : std::runtime_error("Response saved elsewhere"), info(std::move(info)) {}
  std::string outcomeLine() const { return "Document sent, response saved to: " + info; }
  std::string info;
};

// The answer came back, and neither the output nor any other place could
// take it.
class DocumentSentResponseLost : public std::runtime_error {
 public:
  DocumentSentResponseLost() : std::runtime_error("Response not saved") {}
  std::string outcomeLine() const { return "Document sent, response could not be saved"; }
};

}  // namespace accbridge
