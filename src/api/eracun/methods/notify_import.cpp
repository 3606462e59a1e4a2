#include "api/eracun/methods/notify_import.h"

#include <stdexcept>

namespace accbridge::eracun {

HttpResponse MethodNotifyImport::run(Arguments& args) {
  const auto electronicId = flagValue(args, "-ElectronicId");
  // Without an id there is no path to call; this is not reported as a
  // missing parameter because the path is needed before collection starts.
  if (!electronicId) {
    throw std::runtime_error("NotifyImport needs a value after -ElectronicId to form its path");
  }
  path = "NotifyImport/" + *electronicId;
  return ERACUN_REQUEST::run(args);
}

}  // namespace accbridge::eracun
