#pragma once

// How a request logs in at its proxy, when the proxy asks.

#include <curl/curl.h>

#include "platform/proxy/proxy.h"

namespace accbridge::platform {

// With credentials in the proxy's address, every scheme libcurl supports is
// offered and the strongest the proxy accepts is used. Without them, the
// platform's own login where it has one (Windows: the logged-in user).
void applyProxyLogin(CURL* handle, const ProxyRoute& proxy);

// The login a proxy without credentials in its address gets.
void applySystemProxyLogin(CURL* handle);

}  // namespace accbridge::platform
