#pragma once

// The tables a caller may ask for beyond header.csv and body.csv, named after
// -extra as a comma-separated list. A caller that does not ask gets exactly
// the two tables.

#include "api/arguments.h"

namespace accbridge::parser {

struct Extras {
  bool vat = false;          // vat.csv: the invoice's VAT breakdown
  bool attachments = false;  // attachments.csv and the files in attachments/
  bool checks = false;       // checks.csv: the rules the invoice breaks
};

constexpr const char* ARGS_EXTRA = "-extra";

// What -extra asks for; nothing without the flag. Throws InputFileException
// for the flag without a value, an empty item or an item it does not know, so
// that the run stops before it writes anything.
Extras extrasOf(const Arguments& args);

}  // namespace accbridge::parser
