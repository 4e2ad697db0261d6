/*
 * Fetches one URL into memory through a table of libcurl functions loaded at run time. http_get
 * prepares a fresh handle, runs the transfer to its end and turns the outcome into a response or
 * an error. Received bytes arrive in append_body, which shares a Sink with http_get: the callback
 * fills the response body and raises a flag there when the size cap is passed. Options must be set
 * before easy_perform.
 */
#include "platform/update/http_client.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/update/update_libs.h"

namespace ovrix {
namespace {

struct EasyDeleter {
  const CurlLibrary* api;
  void operator()(CURL* c) const { api->easy_cleanup(c); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
  const CurlLibrary* api;
  void operator()(curl_slist* l) const { api->slist_free_all(l); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

struct Sink {
  const CurlLibrary* api;
  CURL* curl;
  std::vector<uint8_t>* body;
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
    curl_off_t length = -1;
    // The length stays -1 when none is announced and is only a hint, as the body still grows as
    // needed. One over the cap reserves nothing.
    if (sink->api->easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        (!sink->max_bytes || static_cast<uint64_t>(length) <= sink->max_bytes))
      sink->body->reserve(static_cast<size_t>(length));
  }
  // Subtracting from the cap avoids an overflowing sum, and min keeps the difference from
  // wrapping. With a cap of 100 and 90 bytes held, 10 more fit and 11 do not.
  if (sink->max_bytes && n > sink->max_bytes - std::min(sink->max_bytes, sink->body->size())) {
    sink->too_large = true;
    // A count other than n makes libcurl stop with a write error; the flag keeps the real cause.
    return 0;
  }
  sink->body->insert(sink->body->end(), data, data + n);
  return n;
}

// An empty variable counts as unset, so an empty SSL_CERT_FILE still lets CURL_CA_BUNDLE apply.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

Result<HttpResponse> http_get(const HttpRequest& request) {
  auto loaded = curl_library();
  if (!loaded) return Error{"the HTTP client cannot start: " + loaded.error().message};
  const CurlLibrary& api = **loaded;
  EasyPtr curl(api.easy_init(), EasyDeleter{&api});
  if (!curl) return Error{"the HTTP client cannot start"};
  CURL* c = curl.get();
  HttpResponse response;
  // libcurl does not copy this list, unlike its string options, so it must live until the transfer
  // ends.
  SlistPtr headers(api.slist_append(nullptr, ("Accept: " + request.accept).c_str()), SlistDeleter{&api});
  char error[CURL_ERROR_SIZE] = {};

  api.easy_setopt(c, CURLOPT_URL, request.url.c_str());
  api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
  // Redirects have their own scheme list in libcurl; without this an https-only request could be
  // led to plain http.
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api.easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  if (!request.user_agent.empty()) api.easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  // Verification stays on; a CA file or directory named the standard way
  // replaces the built-in trust store location.
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* file = env("SSL_CERT_FILE") ? env("SSL_CERT_FILE") : env("CURL_CA_BUNDLE"))
    api.easy_setopt(c, CURLOPT_CAINFO, file);
  if (const char* dir = env("SSL_CERT_DIR")) api.easy_setopt(c, CURLOPT_CAPATH, dir);
  // Give up on a connection that cannot be made or that stalls, not on a
  // slow but moving download.
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.low_speed_limit);
  api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed_time.count()));
  if (request.timeout.count() > 0) api.easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
  Sink sink{&api, c, &response.body, request.max_bytes};
  if (request.max_bytes) api.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, append_body);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  CURLcode rc = api.easy_perform(c);
  // The cap can be hit by the announced length, which libcurl refuses itself, or by the bytes
  // counted in append_body.
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    response.body = {};
    return Error{"the answer is larger than " + std::to_string(request.max_bytes) + " bytes"};
  }
  if (rc != CURLE_OK) {
    response.body = {};
    // The buffer starts zeroed, so an empty one means libcurl left no detail and the general text
    // for the code is used.
    return Error{*error ? std::string(error) : std::string(api.easy_strerror(rc))};
  }
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace ovrix
