#pragma once

// What a method makes of an answer while it arrives, held aside (in memory,
// or in a file staged beside the output) until the method's output knows it
// is wanted: the converted CSV or XML, the response text, the downloaded
// file. Nothing replaces the output file before commit(), and an object
// destroyed without commit() leaves the output as it was and nothing beside
// it.

#include "platform/http/http_client.h"

namespace accbridge {

class PendingOutput : public platform::BodySink {
 public:
  // The body has ended: the exchange completed.
  virtual void finish() {}
  // Puts the result in place of the output file. Throws the failure that the
  // method reports for an answer it cannot write.
  virtual void commit() = 0;
};

}  // namespace accbridge
