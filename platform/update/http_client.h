// A small HTTP GET over libcurl (loaded on first use, update_libs.h) for the
// update service: the server's certificate is always verified, against the
// system's trusted roots or the CA file named by the standard variables
// SSL_CERT_FILE / CURL_CA_BUNDLE (and SSL_CERT_DIR), and only the given URL
// schemes are followed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace ovrix {

struct HttpResponse {
  long status = 0;
  std::vector<uint8_t> body;
  std::string_view text() const { return {reinterpret_cast<const char*>(body.data()), body.size()}; }
};

struct HttpRequest {
  std::string url;
  std::string accept;      // the Accept header
  std::string protocols;   // schemes allowed, also for redirects: "https" or "http,https"
  std::string user_agent;  // empty: none
  // A body larger than this is an error, found before it is read whole (a
  // Content-Length over it) or as soon as the bytes read pass it.
  size_t max_bytes = 0;  // 0: no cap
  // The whole transfer, connection included, must end within this time.
  std::chrono::seconds timeout{0};  // 0: none
  // A transfer slower than this many bytes a second over `low_speed_time`
  // is given up.
  long low_speed_limit = 1;
  std::chrono::seconds low_speed_time{60};
};

// The whole body is read into memory. An error for a transport failure
// (unreachable, TLS, refused scheme, too large, too slow); any HTTP status is
// a response.
Result<HttpResponse> http_get(const HttpRequest& request);

}  // namespace ovrix
