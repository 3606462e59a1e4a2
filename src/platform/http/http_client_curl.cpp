#include "platform/http/http_client_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/http/content_coding.h"
#include "platform/http/redirect_policy.h"
#include "platform/http/url_display.h"
#include "platform/proxy/proxy.h"
#include "platform/proxy/proxy_login.h"
#include "platform/system/console.h"
#include "platform/system/environment.h"
#include "platform/system/library_text.h"
#include "platform/tls/tls_failure.h"
#include "platform/tls/tls_trust.h"
#include "platform/tls/tls_version.h"
#include "text/ascii.h"

namespace accbridge::platform {

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kDefaultStallSeconds = 300;

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

long stallSeconds() {
  if (auto value = environmentValue("ACCBRIDGE_STALL_TIMEOUT")) {
    try {
      const long seconds = std::stol(*value);
      if (seconds > 0) return seconds;
    } catch (const std::exception&) {
      // An unusable value leaves the default in force.
    }
  }
  return kDefaultStallSeconds;
}

bool hasHeader(const Headers& headers, const std::string& name) {
  for (const auto& header : headers) {
    if (text::equalsIgnoringCase(header.first, name)) return true;
  }
  return false;
}

// True when a header line is of the header `name`.
bool namesHeader(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ':' &&
         text::startsWithIgnoringCase(line, name);
}

std::string_view headerValue(std::string_view line) {
  line.remove_prefix(line.find(':') + 1);
  // The line as libcurl hands it on still ends in CR LF.
  return text::trimAscii(line, " \t\r\n");
}

// Statuses whose answers never carry a body, whatever their headers say.
bool hasNoBody(long status) { return status < 200 || status == 204 || status == 304; }

// Body bytes reach the sink, their content codings undone; the sink learns
// the status first. libcurl's own decoding is off: it takes a compressed
// stream that stops short of its end for a complete body.
struct Transfer {
  Transfer(CURL* easy, BodySink* receiver, const Hop& current, RedirectRules redirectRules)
      : handle(easy), sink(receiver), hop(current), rules(redirectRules) {}

  CURL* handle;
  BodySink* sink;
  const Hop& hop;  // the hop under way, which the current answer answers
  RedirectRules rules;
  std::optional<std::string> location;       // where the current answer says to go
  std::optional<RedirectDecision> decision;  // on the current answer, once asked
  bool started = false;
  std::string sinkError;
  std::string tlsVersion;       // of the connection the last answer came over
  std::string contentEncoding;  // of the last answer's headers: the final one counts
  std::vector<Compression> codings;
  std::optional<BodyDecoding> decoding;
  std::uint64_t decodedBytes = 0;

  void startIfNeeded() {
    if (started) return;
    started = true;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    codings = contentCodings(contentEncoding);
    const std::int64_t length = announcedLength();
    // An announced length is the encoded body's: no hint for the content.
    if (codings.empty() && length > 0) sink->expect(static_cast<std::uint64_t>(length));
    if (!codings.empty()) {
      decoding.emplace(codings, [this](std::string_view bytes) {
        decodedBytes += bytes.size();
        sink->append(bytes);
      });
    }
    const char* type = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
    sink->start(static_cast<int>(status), type != nullptr ? type : "");
  }

  // What the current answer leads to, decided once its headers are all in.
  const RedirectDecision& redirect() {
    if (!decision) {
      long status = 0;
      curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
      decision = nextHop(static_cast<int>(status), hop, location, rules);
    }
    return *decision;
  }

  // The body of a redirect that is followed, or refused, is no answer to
  // the sink: it is passed over, as its headers are.
  void deliver(std::string_view bytes) {
    if (redirect().kind != RedirectDecision::Kind::kFinal) return;
    startIfNeeded();
    if (decoding) {
      decoding->feed(bytes);
    } else {
      sink->append(bytes);
    }
  }

  // After the last byte: a compressed body must have reached its stream's
  // end. One without any bytes is empty when its status or its length says
  // so; otherwise nothing of its stream came, not even its start.
  void finish() {
    startIfNeeded();
    if (!decoding) return;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (decoding->received() == 0 && (hasNoBody(status) || announcedLength() == 0)) return;
    decoding->finish();
  }

  std::int64_t announcedLength() const {
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return static_cast<std::int64_t>(length);
  }

  // The headers of each answer, interim ones and redirects included, come
  // before its body; a new status line starts a new answer.
  void header(std::string_view line) {
    if (line.rfind("HTTP/", 0) == 0) {
      tlsVersion = currentTlsVersion(handle);
      contentEncoding.clear();
      location.reset();
      decision.reset();
    } else if (namesHeader(line, "location")) {
      // The first one counts, as a server should send only one.
      if (!location) location = std::string(headerValue(line));
    } else if (!started && namesHeader(line, "content-encoding")) {
      if (!contentEncoding.empty()) contentEncoding += ',';
      contentEncoding += headerValue(line);
    }
  }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  try {
    transfer->deliver(std::string_view(data, bytes));
  } catch (const std::exception& error) {
    transfer->sinkError = error.what();
    return 0;  // makes libcurl abort the transfer
  }
  return bytes;
}

// Each answer's status line is the moment its connection is certainly up,
// so that its TLS session can be asked for its version.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  transfer->header(std::string_view(data, bytes));
  return bytes;
}

std::uint64_t byteCount(CURL* handle, CURLINFO which) {
  curl_off_t bytes = 0;
  curl_easy_getinfo(handle, which, &bytes);
  return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
}

// A request's way to its final answer: each redirect is a hop of its own,
// with the proxy chosen for its URL. The report adds up the hops.
struct Hops {
  Hop current;                        // the hop under way
  std::optional<ProxyRoute> proxy;    // chosen for it; nothing when direct
  std::string refusal;                // why the last answer's redirect is not followed
  std::uint64_t bytesSentBefore = 0;  // by the hops before it
  curl_off_t microsecondsBefore = 0;
};

ExchangeReport reportOf(CURL* handle, const HttpRequest& request, const Hops& hops,
                        const Transfer& transfer) {
  const std::optional<ProxyRoute>& proxy = hops.proxy;
  ExchangeReport report;
  report.verb = request.verb;
  report.url = displayUrl(request.url);
  const char* finalUrl = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &finalUrl);
  report.finalUrl = finalUrl != nullptr ? displayUrl(finalUrl) : report.url;
  if (proxy) report.proxy = proxy->address + " from " + proxy->source;
  report.tlsVersion = transfer.tlsVersion;
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  report.status = static_cast<int>(status);
  report.bytesSent = hops.bytesSentBefore + byteCount(handle, CURLINFO_SIZE_UPLOAD_T);
  // The body as it came over the network, before its codings were undone.
  report.bytesReceived = byteCount(handle, CURLINFO_SIZE_DOWNLOAD_T);
  report.contentCodings = codingList(transfer.codings);
  report.bytesDecoded = transfer.decodedBytes;
  curl_off_t microseconds = 0;
  curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &microseconds);
  report.seconds = static_cast<double>(hops.microsecondsBefore + microseconds) / 1e6;
  report.redirects = hops.current.redirectsBefore;
  return report;
}

void initialiseLibraryOnce(bool& initialised) {
  if (initialised) return;
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    throw TransferError("the HTTPS client could not be initialised");
  }
  initialised = true;
}

// Which schemes the request may use. Redirects are followed hop by hop by
// the client itself (see performHops), not by libcurl, which would keep the
// first URL's proxy for every hop; libcurl never follows one. libcurl
// writes its own account of a failure into `errorBuffer`.
void applyTarget(CURL* handle, const HttpRequest& request, char* errorBuffer) {
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, request.allowPlainHttp ? "http,https" : "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // Each hop opens a connection of its own. On one kept from the hop before,
  // libcurl sends the request again when the connection closes before any
  // answer, and a POST would then reach the service twice.
  curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
}

// Verification of the server and of an https:// proxy, always on. Tells
// whether ACCBRIDGE_CA_BUNDLE is in force, which the advice on a failed
// handshake depends on.
bool applyTlsChecks(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  const std::optional<std::string> bundle = environmentValue("ACCBRIDGE_CA_BUNDLE");
  if (bundle) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, bundle->c_str());
    // An https:// proxy is a TLS server like any other, often with the same
    // private CA as the office's other servers.
    curl_easy_setopt(handle, CURLOPT_PROXY_CAINFO, bundle->c_str());
  }
  if (const long options = certificateCheckOptions(); options != 0) {
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, options);
    curl_easy_setopt(handle, CURLOPT_PROXY_SSL_OPTIONS, options);
  }
  return bundle.has_value();
}

// The proxy is chosen here, not by libcurl from the environment, so that a
// malformed setting is refused before libcurl can quote it, so that the
// credentials reach libcurl apart from the address, and so that each hop of
// a redirect gets the proxy its own URL calls for. A hop's login never
// carries over to the next one's proxy.
std::optional<ProxyRoute> applyProxy(CURL* handle, ProxyResolver& proxies, const std::string& url) {
  std::optional<ProxyRoute> proxy = proxies.proxyFor(url);
  curl_easy_setopt(handle, CURLOPT_PROXY, proxy ? proxy->address.c_str() : "");
  curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, nullptr);
  curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, nullptr);
  curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, nullptr);
  curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
  if (proxy) {
    curl_easy_setopt(handle, CURLOPT_NOPROXY, proxy->noProxy.c_str());
    applyProxyLogin(handle, *proxy);
  }
  return proxy;
}

void applyConnectionSettings(CURL* handle) {
  // One request a run gains nothing from HTTP/2, and libcurl's HTTP/2 loses
  // answers when a server ends a stream before reading the whole upload;
  // HTTP/1.1 also keeps the Linux and Windows builds speaking alike.
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "accbridge/" ACCBRIDGE_VERSION);
  // Codings are undone by BodyDecoding, which checks each stream's end.
  curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds());
}

void appendHeader(HeaderList& headers, const std::string& line) {
  curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
  if (extended == nullptr) throw TransferError("out of memory while preparing a request");
  headers.release();
  headers.reset(extended);
}

// The caller's headers, when they may go with the hop, and for a POST the
// request's body. libcurl keeps pointers to both the list returned and the
// request's body: they must outlive the hop's transfer.
HeaderList applyHeadersAndBody(CURL* handle, const HttpRequest& request, const Hop& hop) {
  HeaderList headers;
  appendHeader(headers, std::string("Accept-Encoding: ") + kAcceptedCodings);
  for (const auto& [name, value] : hop.ownHeaders ? request.headers : Headers()) {
    // A POST turned into a GET leaves its body behind, and what described it.
    if (hop.verb != "POST" && namesHeader(name + ":", "content-type")) continue;
    // "Name;" is libcurl's spelling of a header with an empty value.
    appendHeader(headers, value.empty() ? name + ";" : name + ": " + value);
  }
  if (hop.verb == "POST") {
    if (!hasHeader(request.headers, "Content-Type")) {
      appendHeader(headers, "Content-Type: application/json");
    }
    appendHeader(headers, "Expect:");  // send the body at once; no 100-continue round trip
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
  } else {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  return headers;
}

void wireCallbacks(CURL* handle, Transfer& transfer) {
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
}

// What went wrong as the sink or libcurl tells it: the sink's own failure
// first, as libcurl only knows that the write callback refused the bytes.
std::string libraryReason(CURLcode result, const char* errorBuffer, const Transfer& transfer) {
  std::string reason = !transfer.sinkError.empty() ? transfer.sinkError
                       : errorBuffer[0] != '\0'    ? readableLibraryText(errorBuffer)
                                                   : curl_easy_strerror(result);
  if (result == CURLE_OPERATION_TIMEDOUT) reason = "no answer in time (" + reason + ")";
  return reason;
}

// A TLS failure in plain words first, for the user; the library's own, with
// its code, after them for support. Any other reason is returned as it is.
std::string withTlsExplanation(std::string reason, CURLcode result, const Transfer& transfer,
                               const std::optional<ProxyRoute>& proxy, bool caBundle) {
  const TlsFailure tls =
      transfer.sinkError.empty() ? classifyTlsFailure(result, reason) : TlsFailure::kNone;
  if (tls == TlsFailure::kNone) return reason;
  const bool httpsProxy = proxy && text::urlScheme(proxy->address) == "https";
  return explainTlsFailure(tls, {caBundle, systemTrustStore(), httpsProxy}) + " (curl error " +
         std::to_string(static_cast<int>(result)) + ": " + reason + ")";
}

// Bytes of the request (head and body) written to the connection so far; a
// failure to resolve, connect or shake hands leaves it at 0.
long requestBytesWritten(CURL* handle) {
  long bytes = 0;
  curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &bytes);
  return bytes;
}

TransferError failureOf(CURL* handle, const HttpRequest& request, CURLcode result,
                        const char* errorBuffer, const Transfer& transfer, const Hops& hops,
                        bool caBundle) {
  const std::optional<ProxyRoute>& proxy = hops.proxy;
  std::string reason = !hops.refusal.empty()
                           ? hops.refusal
                           : withTlsExplanation(libraryReason(result, errorBuffer, transfer),
                                                result, transfer, proxy, caBundle);
  // libcurl's texts may quote what it was given; none of it may show here.
  reason = withoutSecretsOf(std::move(reason), request.url);
  reason = withoutSecretsOf(std::move(reason), hops.current.url);
  if (proxy) reason = withoutSecrets(std::move(reason), {proxy->username, proxy->password});
  const std::string through =
      proxy ? " (through the proxy " + proxy->address + " from " + proxy->source + ")" : "";
  return TransferError(
      request.verb + " " + displayUrl(request.url) + through + " failed: " + reason,
      hops.current.redirectsBefore > 0 || requestBytesWritten(handle) > 0);
}

// The end of a body libcurl took whole: an empty body never reached the
// write callback, and a compressed one must be complete. A stream that did
// not end fails the transfer; a failure of the sink itself is handed back, to
// be thrown as it is once the exchange has been reported, as before.
std::exception_ptr finishBody(Transfer& transfer) {
  try {
    transfer.finish();
  } catch (const DecodingError& error) {
    transfer.sinkError = error.what();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

int responseStatus(CURL* handle) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

bool schemeAllowed(const std::string& url, const HttpRequest& request) {
  const std::string scheme = text::urlScheme(url);
  return scheme == "https" || (request.allowPlainHttp && scheme == "http");
}

// Performs the request, and each redirect the policy follows as a hop of
// its own, begun by `startHop`; `hops` ends up describing the last one, and
// why its redirect was refused if it was. libcurl's result.
CURLcode performHops(CURL* handle, Transfer& transfer, Hops& hops,
                     const std::function<std::optional<ProxyRoute>(const Hop&)>& startHop) {
  for (;;) {
    hops.proxy = startHop(hops.current);
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) return result;
    const RedirectDecision& decision = transfer.redirect();
    if (decision.kind == RedirectDecision::Kind::kFinal) return CURLE_OK;
    if (decision.kind == RedirectDecision::Kind::kRefused) {
      hops.refusal = decision.reason;
      return CURLE_OK;
    }
    hops.bytesSentBefore += byteCount(handle, CURLINFO_SIZE_UPLOAD_T);
    curl_off_t microseconds = 0;
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &microseconds);
    hops.microsecondsBefore += microseconds;
    hops.current = decision.next;
  }
}

class MemorySink : public BodySink {
 public:
  explicit MemorySink(HttpResponse& response) : response_(response) {}
  void start(int status, std::string_view contentType) override {
    response_.status = status;
    response_.contentType = std::string(contentType);
  }
  // Room for the announced body at once, so that a large body is not copied
  // again and again as it grows; a length past the cap grows as it arrives.
  void expect(std::uint64_t bytes) override {
    constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 30;
    if (bytes <= kMaxReserve) response_.body.reserve(static_cast<std::size_t>(bytes));
  }
  void append(std::string_view bytes) override { response_.body.append(bytes); }

 private:
  HttpResponse& response_;
};

}  // namespace

CurlHttpClient::~CurlHttpClient() {
  if (initialised_) curl_global_cleanup();
}

HttpResponse CurlHttpClient::send(const HttpRequest& request) {
  HttpResponse response;
  MemorySink sink(response);
  response.status = stream(request, sink);
  return response;
}

int CurlHttpClient::stream(const HttpRequest& request, BodySink& sink) {
  if (!libraries_) libraries_ = std::make_unique<NetworkLibraries>();
  initialiseLibraryOnce(initialised_);
  EasyHandle easy(curl_easy_init());
  if (!easy) throw TransferError("the HTTPS client could not be initialised");
  CURL* handle = easy.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};

  applyTarget(handle, request, errorBuffer);
  const bool caBundle = applyTlsChecks(handle);
  applyConnectionSettings(handle);
  Hops hops;
  hops.current = Hop{request.verb, request.url};
  Transfer transfer(handle, &sink, hops.current,
                    RedirectRules{request.maxRedirects, request.allowPlainHttp});
  wireCallbacks(handle, transfer);

  HeaderList headers;  // of the hop under way
  const CURLcode result = performHops(handle, transfer, hops, [&](const Hop& hop) {
    headers = applyHeadersAndBody(handle, request, hop);
    return startHop(handle, request, hop.url);
  });
  const bool answered = result == CURLE_OK && hops.refusal.empty();
  const std::exception_ptr sinkFailure = answered ? finishBody(transfer) : nullptr;
  ExchangeReport report = reportOf(handle, request, hops, transfer);
  if (!answered || !transfer.sinkError.empty()) {
    const TransferError error =
        failureOf(handle, request, result, errorBuffer, transfer, hops, caBundle);
    report.failure = error.what();
    if (observer_ != nullptr) observer_->exchanged(report);
    throw error;
  }
  if (observer_ != nullptr) observer_->exchanged(report);
  if (sinkFailure) std::rethrow_exception(sinkFailure);
  return responseStatus(handle);
}

// Points the handle at one hop's URL with the proxy chosen for it. A proxy
// setting found unusable for it is told of first, on stderr and in the
// trace, as the hop then goes direct. A URL of a scheme the request may not
// use asks for no proxy: libcurl refuses it.
std::optional<ProxyRoute> CurlHttpClient::startHop(CURL* handle, const HttpRequest& request,
                                                   const std::string& url) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  if (!schemeAllowed(url, request)) {
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    return std::nullopt;
  }
  std::optional<ProxyRoute> proxy = applyProxy(handle, proxies_, url);
  if (const std::optional<std::string> warning = proxies_.takeWarning()) {
    printDiagnostic("accbridge: warning: " + *warning);
    if (observer_ != nullptr) observer_->warned(*warning);
  }
  return proxy;
}

}  // namespace accbridge::platform
