// libcurl is loaded when the first request needs it, not when the program
// starts. Linking it in the usual way makes every run, a parser run or one
// that selects no service included, load libcurl and the thirty-odd libraries
// it pulls in (TLS, Kerberos, LDAP, ...), which is most of a short run's time.
// The functions below stand in for libcurl's own: each loads Debian's shared
// libcurl on first use and forwards to its function of the same name, so the
// library keeps receiving the system's security updates.

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <stdexcept>
#include <string>

#include "platform/curl/curl_loader.h"

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

// The library stays loaded until the process ends: libcurl keeps global state.
void* library() {
  static void* const handle = [] {
    void* loaded = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) {
      const char* reason = dlerror();
      throw std::runtime_error(std::string("the HTTPS client library ") + kLibrary +
                               " could not be loaded: " + (reason ? reason : "unknown reason"));
    }
    return loaded;
  }();
  return handle;
}

template <typename Function>
Function resolve(const char* name) {
  void* found = dlsym(library(), name);
  if (found == nullptr) {
    throw std::runtime_error(std::string("the HTTPS client library ") + kLibrary + " lacks " +
                             name);
  }
  return reinterpret_cast<Function>(found);
}

// Each function is looked up once, on its first call.
#define ACCBRIDGE_CURL_FUNCTION(name) static const auto real = resolve<decltype(&::name)>(#name)

}  // namespace

// dlsym on the handle searches libcurl and the libraries it depends on.
void* accbridge::platform::curlLibrarySymbol(const char* name) { return dlsym(library(), name); }

extern "C" {

CURLcode curl_global_init(long flags) {
  ACCBRIDGE_CURL_FUNCTION(curl_global_init);
  return real(flags);
}

void curl_global_cleanup(void) {
  ACCBRIDGE_CURL_FUNCTION(curl_global_cleanup);
  real();
}

CURL* curl_easy_init(void) {
  ACCBRIDGE_CURL_FUNCTION(curl_easy_init);
  return real();
}

void curl_easy_cleanup(CURL* handle) {
  ACCBRIDGE_CURL_FUNCTION(curl_easy_cleanup);
  real(handle);
}

CURLcode curl_easy_perform(CURL* handle) {
  ACCBRIDGE_CURL_FUNCTION(curl_easy_perform);
  return real(handle);
}

// The one argument after the option has the type the option's number range
// stands for, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  ACCBRIDGE_CURL_FUNCTION(curl_easy_setopt);
  std::va_list arguments;
  va_start(arguments, option);
  CURLcode result = CURLE_OK;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = real(handle, option, va_arg(arguments, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = real(handle, option, va_arg(arguments, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = real(handle, option, va_arg(arguments, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = real(handle, option, va_arg(arguments, curl_off_t));
  } else {
    result = real(handle, option, va_arg(arguments, void*));
  }
  va_end(arguments);
  return result;
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  ACCBRIDGE_CURL_FUNCTION(curl_easy_getinfo);
  std::va_list arguments;
  va_start(arguments, info);
  const CURLcode result = real(handle, info, va_arg(arguments, void*));
  va_end(arguments);
  return result;
}

const char* curl_easy_strerror(CURLcode code) {
  ACCBRIDGE_CURL_FUNCTION(curl_easy_strerror);
  return real(code);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  ACCBRIDGE_CURL_FUNCTION(curl_slist_append);
  return real(list, text);
}

void curl_slist_free_all(struct curl_slist* list) {
  ACCBRIDGE_CURL_FUNCTION(curl_slist_free_all);
  real(list);
}

void curl_free(void* pointer) {
  ACCBRIDGE_CURL_FUNCTION(curl_free);
  real(pointer);
}

curl_version_info_data* curl_version_info(CURLversion stamp) {
  ACCBRIDGE_CURL_FUNCTION(curl_version_info);
  return real(stamp);
}

CURLU* curl_url(void) {
  ACCBRIDGE_CURL_FUNCTION(curl_url);
  return real();
}

void curl_url_cleanup(CURLU* handle) {
  ACCBRIDGE_CURL_FUNCTION(curl_url_cleanup);
  real(handle);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  ACCBRIDGE_CURL_FUNCTION(curl_url_get);
  return real(handle, what, part, flags);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
  ACCBRIDGE_CURL_FUNCTION(curl_url_set);
  return real(handle, what, part, flags);
}

const char* curl_url_strerror(CURLUcode code) {
  ACCBRIDGE_CURL_FUNCTION(curl_url_strerror);
  return real(code);
}

}  // extern "C"
