// Serves the embedded web console to the web view under the private scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window/embedded_assets.h"

namespace ovrix {

// The scheme and origin of the embedded page.
inline constexpr const char* kAssetScheme = "ovrix";
inline constexpr const char* kAssetOrigin = "ovrix://localhost";

// True when the address is a document of the embedded console.
inline bool is_local_document(std::string_view uri) {
  const std::string_view origin = kAssetOrigin;
  return uri.substr(0, origin.size()) == origin && uri.substr(origin.size(), 1) == "/";
}

struct AssetAnswer {
  std::string content_type;
  std::string body;
  std::map<std::string, std::string> headers;
};

// The answer for a request path, or nullopt when even "index.html" is missing.
std::optional<AssetAnswer> answer_asset(const EmbeddedAssets& assets, std::string_view csp,
                                        std::string_view request_path);

// Registers the scheme on the context. `assets` and `csp` must outlive it.
void register_asset_protocol(WebKitWebContext* context, const EmbeddedAssets* assets, const std::string* csp);

}  // namespace ovrix
