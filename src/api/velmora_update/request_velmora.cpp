/*
 * Sets the base URL shared by the update-server requests and turns a status that isSuccess rejects
 * into a RequestFailed exception.
 */
#include "api/velmora_update/request_velmora.h"

#include "api/exception/exceptions.h"

namespace accbridge {

VELMORA_REQUEST::VELMORA_REQUEST(platform::HttpClient& http) : REQUEST(http) {
  baseURL = serviceBaseUrl("ACCBRIDGE_VELMORA_ORIGIN", ACCBRIDGE_VELMORA_ORIGIN_DEFAULT,
                           "/velmora_update/api/v1");
}

void VELMORA_REQUEST::requireSuccess(int status) {
  if (!isSuccess(status)) throw RequestFailed(status);
}

}  // namespace accbridge
