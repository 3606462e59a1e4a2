#include "platform/console.h"
#include "platform/http_client_curl.h"
#include "registry.h"

int main(int argc, char** argv) {
  accbridge::platform::prepareStandardStreams();
  accbridge::platform::CurlHttpClient http;
  return accbridge::runMain(accbridge::platform::commandLineArguments(argc, argv), http);
}
