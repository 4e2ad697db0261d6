/*
 * Answers web view requests for the private scheme from the file table built into the program.
 * Registration ties the table and the policy text to the context; each request then reaches
 * handle_request, which has answer_asset look up and unpack the file and, for an HTML page, add
 * the policy header. A found file becomes a memory stream with status 200, and a missing or
 * undecodable one ends as a "not found" error.
 */
#include "platform/window/asset_protocol.h"

#include <libsoup/soup.h>

#include "platform/core/gobject_ptr.h"
#include "platform/window/csp.h"

namespace ovrix {

std::optional<AssetAnswer> answer_asset(const EmbeddedAssets& assets, std::string_view csp,
                                        std::string_view request_path) {
  const EmbeddedFile* file = lookup_asset(assets, request_path);
  if (!file) return std::nullopt;
  auto body = decompress(*file);
  if (!body) return std::nullopt;
  AssetAnswer a;
  // The type comes from the file found, not from the path asked for: "/settings" answered by
  // "/index.html" must go out as "text/html", which also decides whether the policy is added.
  a.content_type = std::string(content_type_for(file->path));
  a.body = std::move(*body);
  if (a.content_type == "text/html")
    a.headers["Content-Security-Policy"] = policy_with_script_hashes(csp, assets.script_hashes);
  return a;
}

namespace {

struct ProtocolData {
  const EmbeddedAssets* assets;
  const std::string* csp;
};

void handle_request(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* data = static_cast<ProtocolData*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null path counts as empty, which the look-up turns into "index.html".
  auto answer = answer_asset(*data->assets, *data->csp, path ? path : "");
  if (!answer) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // GBytes does not copy the body, and the stream may be read after this function returns. The
  // string therefore lives on the heap until the last reference to the bytes is dropped, when the
  // free function deletes it.
  auto* text = new std::string(std::move(answer->body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer->headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // Takes ownership of the headers.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_protocol(WebKitWebContext* context, const EmbeddedAssets* assets, const std::string* csp) {
  auto* data = new ProtocolData{assets, csp};  // lives as long as the context
  webkit_web_context_register_uri_scheme(context, kAssetScheme, handle_request, data,
                                         [](gpointer p) { delete static_cast<ProtocolData*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

}  // namespace ovrix
