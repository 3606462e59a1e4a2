#pragma once

#include "api/parser/methods/parse_main.h"

namespace accbridge {

// One invoice file into header.csv and body.csv of the folder after -dir.
class MethodParseEracun : public MethodParseEracunBase {
 public:
  MethodParseEracun() : MethodParseEracunBase("ParseEracun") {}
  void run(const Arguments& args) const override;
};

}  // namespace accbridge
