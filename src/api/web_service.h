#pragma once

#include <string>

#include "api/api_base.h"
#include "api/exception/exceptions.h"
#include "api/request_base.h"

namespace accbridge {

// The frame of every web service: select the method and the output path, run
// the method's exchange, apply the service's status rule, and hand the answer
// to the method's output. A service gives only its rule and its methods.
class WebService : public ServiceOf<REQUEST> {
 public:
  using ServiceOf::ServiceOf;
  void handleRequest(Arguments& args) final {
    REQUEST& selected = getMethod(args);
    const std::string outputPath = getOutputPath(args);
    Answer answer = selected.run(args, outputPath);
    const int status = answer.response.status;
    if (!acceptsStatus(status)) throw RequestFailed(status);
    selected.handleOutput(answer, outputPath, args);
  }

 protected:
  // The service's rule: whether an answer with this status goes to the
  // method's output. Any other ends the run with RequestFailed.
  virtual bool acceptsStatus(int status) const = 0;
};

}  // namespace accbridge
