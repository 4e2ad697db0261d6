// A small HTTP GET over libcurl for the update service: the server's
// certificate is always verified, against the system's trusted roots or the
// CA file named by the standard variables SSL_CERT_FILE / CURL_CA_BUNDLE
// (and SSL_CERT_DIR), and only the given URL schemes are followed.
#pragma once

#include <string>

#include "platform/result.h"

namespace ovrix {

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpRequest {
  std::string url;
  std::string accept;      // the Accept header
  std::string protocols;   // schemes allowed, also for redirects: "https" or "http,https"
  std::string user_agent;  // empty: none
};

// The whole body is read into memory. An error for a transport failure
// (unreachable, TLS, refused scheme); any HTTP status is a response.
Result<HttpResponse> http_get(const HttpRequest& request);

}  // namespace ovrix
