/*
 * Settles the service's base URL once, when the request object is constructed.
 */
#include "api/eracun/request_eracun.h"

namespace accbridge {

ERACUN_REQUEST::ERACUN_REQUEST(platform::HttpClient& http) : REQUEST(http) {
  baseURL = serviceBaseUrl("ACCBRIDGE_ERACUN_ORIGIN", ACCBRIDGE_ERACUN_ORIGIN_DEFAULT, "");
}

}  // namespace accbridge
