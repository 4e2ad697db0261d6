/*
 * Performs one blocking HTTP GET through libcurl and returns the status with the whole body in
 * memory. Each call sets up its own easy handle, after a process-wide initialisation that runs
 * once. During the transfer curl hands chunks to append_body, which fills the response through a
 * Sink on the caller's stack and enforces the size cap. Failures become an Error and the partial
 * body is dropped.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace ovrix {
namespace {

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

bool curl_ready() {
  // call_once makes concurrent first calls wait for one initialisation; a failure is remembered
  // and not retried.
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

struct Sink {
  CURL* curl;
  std::vector<uint8_t>* body;
  // Zero means no cap.
  size_t max_bytes;
  bool too_large = false;
  bool sized = false;
};

// Takes the announced length once, so the body is allocated one time only;
// a body that grows past the cap ends the transfer.
size_t append_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (!sink->sized) {
    sink->sized = true;
    // The length is only a hint for reserving: an unknown, zero or over-cap value is skipped, and
    // the check below still counts the real bytes.
    curl_off_t length = -1;
    if (curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        (!sink->max_bytes || static_cast<uint64_t>(length) <= sink->max_bytes))
      sink->body->reserve(static_cast<size_t>(length));
  }
  // Compares with the room left, so nothing overflows: with a cap of 100 and 90 bytes stored, a
  // chunk of 20 exceeds the remaining 10 and is refused whole.
  if (sink->max_bytes && n > sink->max_bytes - std::min(sink->max_bytes, sink->body->size())) {
    sink->too_large = true;
    // Taking fewer bytes than offered makes curl abort with a write error.
    return 0;
  }
  sink->body->insert(sink->body->end(), data, data + n);
  return n;
}

// Treats a variable that is set but empty as unset.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

Result<HttpResponse> http_get(const HttpRequest& request) {
  if (!curl_ready()) return Error{"the HTTP client cannot start"};
  EasyPtr curl(curl_easy_init());
  if (!curl) return Error{"the HTTP client cannot start"};
  CURL* c = curl.get();
  HttpResponse response;
  // curl keeps a pointer to this list, so it must live until the transfer ends.
  SlistPtr headers(curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  char error[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // Keeps curl from using signals for timeouts, which matters in a threaded program.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  // Verification stays on; a CA file or directory named the standard way
  // replaces the built-in trust store location.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* file = env("SSL_CERT_FILE") ? env("SSL_CERT_FILE") : env("CURL_CA_BUNDLE"))
    curl_easy_setopt(c, CURLOPT_CAINFO, file);
  if (const char* dir = env("SSL_CERT_DIR")) curl_easy_setopt(c, CURLOPT_CAPATH, dir);
  // Give up on a connection that cannot be made or that stalls, not on a
  // slow but moving download.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.low_speed_limit);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed_time.count()));
  if (request.timeout.count() > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
  Sink sink{c, &response.body, request.max_bytes};
  if (request.max_bytes) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  CURLcode rc = curl_easy_perform(c);
  // Tested before the general failure, since append_body's abort would otherwise read as a plain
  // write error.
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    response.body = {};
    return Error{"the answer is larger than " + std::to_string(request.max_bytes) + " bytes"};
  }
  if (rc != CURLE_OK) {
    response.body = {};
    return Error{*error ? std::string(error) : std::string(curl_easy_strerror(rc))};
  }
  // Statuses such as 404 also get here as success; the caller must check the status.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace ovrix
