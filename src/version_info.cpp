/*
 * Puts together the version lines: this program's version is fixed when it is compiled, while
 * libcurl and expat are asked at run time and so report the library actually loaded.
 */
#include "version_info.h"

#include <curl/curl.h>
#include <expat.h>

namespace accbridge {

std::vector<std::string> versionLines() {
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  const XML_Expat_Version expat = XML_ExpatVersionInfo();
  return {
      "accbridge " ACCBRIDGE_VERSION,
      std::string("libcurl ") + curl->version,
      // libcurl names its TLS library with the version, as "OpenSSL/3.0.11".
      std::string("TLS ") + (curl->ssl_version != nullptr ? curl->ssl_version : "none"),
      "expat " + std::to_string(expat.major) + "." + std::to_string(expat.minor) + "." +
          std::to_string(expat.micro),
  };
}

}  // namespace accbridge
