/*
 * Finds the "messages" array in the first entry of a list answer, and gives nullptr when the list
 * or that array is absent.
 */
#include "api/eracun/methods/fiscalization_status_sender.h"

namespace accbridge::eracun {

const json::Value* MethodFiscalizationStatusSender::tableOf(const json::Value& answer) const {
  if (!answer.isArray() || answer.empty()) return nullptr;
  const json::Value* messages = answer.children().front().find("messages");
  return messages != nullptr && messages->isArray() ? messages : nullptr;
}

}  // namespace accbridge::eracun
