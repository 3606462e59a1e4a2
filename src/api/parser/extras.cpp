/*
 * Turns the comma-separated value of -extra into flags, with badList ending each error message
 * with the accepted items.
 */
#include "api/parser/extras.h"

#include <string>
#include <string_view>

#include "api/parser/exceptions/exceptions.h"

namespace accbridge::parser {

namespace {

InputFileException badList(const std::string& why) {
  return InputFileException(
      why + "; -extra takes a comma-separated list of vat, attachments and checks.");
}

}  // namespace

Extras extrasOf(const Arguments& args) {
  Extras extras;
  if (!hasFlag(args, ARGS_EXTRA)) return extras;
  const std::optional<std::string> list = flagValue(args, ARGS_EXTRA);
  if (!list) throw badList("-extra has no value");
  std::string_view rest = *list;
  // The loop ends after the item with no comma behind it, not when the rest runs empty, so "vat,"
  // still reaches the empty item after its comma and throws. Items must match exactly, spaces
  // included; a repeated one sets its flag again.
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    if (item == "vat") {
      extras.vat = true;
    } else if (item == "attachments") {
      extras.attachments = true;
    } else if (item == "checks") {
      extras.checks = true;
    } else if (item.empty()) {
      throw badList("-extra has an empty item in '" + *list + "'");
    } else {
      throw badList("-extra has an unknown item '" + std::string(item) + "'");
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return extras;
}

}  // namespace accbridge::parser
