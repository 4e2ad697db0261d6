/*
 * Answers the page's ipc requests by running registered service operations. handle_request works
 * out caller and target, checks the access table, finds the handler and starts reading the body;
 * on_body_read passes the bytes to dispatch, which parses and narrows the arguments and calls the
 * handler. A PendingCall carries the state between these steps, and a shared Responder goes with
 * it so that the answer can come early, late or from another thread.
 */
#include "platform/bridge/command_bridge.h"

#include "platform/core/gui_queue.h"

#include <libsoup/soup.h>

#include <atomic>
#include <exception>

#include "platform/bridge/core_commands.h"
#include "platform/bridge/scopes.h"
#include "platform/core/app_core.h"
#include "platform/core/bounded_json.h"
#include "platform/core/gobject_ptr.h"
#include "platform/window/asset_protocol.h"

namespace ovrix {

// Splits at the first slash after the leading one and leaves the rest to valid: "/store/get"
// passes, "/store/" has an empty operation, and in "/a/b/c" the operation "b/c" fails on its
// slash. Each name may have at most 64 characters.
std::optional<IpcTarget> parse_ipc_path(std::string_view path) {
  auto valid = [](std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
  };
  if (path.empty() || path.front() != '/') return std::nullopt;
  path.remove_prefix(1);
  size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view service = path.substr(0, slash), operation = path.substr(slash + 1);
  if (!valid(service) || !valid(operation)) return std::nullopt;
  return IpcTarget{std::string(service), std::string(operation)};
}

// The start of the message is the only link between an error and its status, so rewording one of
// these prefixes where the error is made turns its status into 500. "unsupported: a.b" gives 501,
// "no window main" gives 500.
int ipc_error_status(std::string_view message) {
  auto starts = [&](std::string_view p) { return message.substr(0, p.size()) == p; };
  if (starts("not allowed:") || starts("forbidden path:") || starts("forbidden url:") || starts("no user gesture:"))
    return 403;
  if (starts("unsupported:")) return 501;
  if (starts("invalid arguments")) return 400;
  if (starts("method not allowed")) return 405;
  return 500;
}

namespace {

// Sends one answer; GUI thread only.
void finish(WebKitURISchemeRequest* request, bool cors, int status, const char* content_type, std::string body) {
  // The text moves to the heap because the stream may still be read after this function has
  // returned; the free function deletes it with the last reference to the bytes.
  auto* text = new std::string(std::move(body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status),
                                        soup_status_get_phrase(static_cast<guint>(status)));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // Only the embedded console may read what the bridge answers; a page of any
  // other origin sees a failed request.
  if (cors) {
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAssetOrigin);
    if (status == 204) {
      soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
      soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type");
    }
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Answers a request exactly once, from any thread. A call whose handler drops
// every copy of its reply without answering gets an error, so the page's
// promise never hangs.
class Responder {
 public:
  Responder(WebKitURISchemeRequest* request, bool cors, std::string name)
      : request_(GObjectPtr<WebKitURISchemeRequest>::retain(request)), cors_(cors), name_(std::move(name)) {}
  ~Responder() {
    // Reached with answered_ still false when, for example, dispatch finds the core gone. The
    // status is given directly, without ipc_error_status.
    if (!answered_.exchange(true)) send(500, "text/plain; charset=utf-8", "no answer: " + name_);
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void answer(Result<nlohmann::json> result) {
    // exchange sets the flag and returns its old value in one step, so when two threads answer at
    // once, one sends and the other returns.
    if (answered_.exchange(true)) return;
    // The replace handler writes U+FFFD for invalid UTF-8. The default one would throw, and with
    // answered_ already set no later answer could go out.
    if (result)
      send(200, "application/json", result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    else
      send(ipc_error_status(result.error().message), "text/plain; charset=utf-8", result.error().message);
  }
  void answer_preflight() {
    if (!answered_.exchange(true)) send(204, "text/plain", "");
  }

 private:
  void send(int status, const char* type, std::string body) {
    // Moves request_ out, so send may run only once, which answered_ ensures. The lambda owns all
    // it uses, because the Responder may be gone before the GUI thread runs it.
    auto run = [request = std::move(request_), cors = cors_, status, type, body = std::move(body)]() mutable {
      finish(request.get(), cors, status, type, std::move(body));
    };
    if (g_main_context_is_owner(g_main_context_default()))
      run();
    else
      invoke_on_gui(std::move(run));
  }

  GObjectPtr<WebKitURISchemeRequest> request_;
  bool cors_;
  std::string name_;
  std::atomic<bool> answered_{false};
};

struct PendingCall {
  std::weak_ptr<AppCore> core;
  std::shared_ptr<Responder> responder;
  IpcTarget target;
  std::string window;
  std::string uri;
  // Points into the core's access table, so it may be used only while core is locked, as dispatch
  // does. Null when the grant names no scope.
  const CommandScope* scope;
  CommandHandler handler;
};

// The call's arguments: from the query parameter "args" when the body holds
// raw bytes, else from the body. Always a JSON object.
Result<nlohmann::json> read_args(const std::string& uri, const std::string& body, bool* body_is_bytes) {
  std::optional<std::string> from_query;
  // The query is kept percent-encoded so that g_uri_parse_params can split at "&" before it
  // decodes; a "%26" inside the JSON then stays part of the value.
  if (GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED_QUERY, nullptr)) {
    if (const char* query = g_uri_get_query(parsed)) {
      if (GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr)) {
        if (auto* v = static_cast<const char*>(g_hash_table_lookup(params, "args"))) from_query = v;
        g_hash_table_unref(params);
      }
    }
    g_uri_unref(parsed);
  }
  *body_is_bytes = from_query.has_value();
  const std::string& text = from_query ? *from_query : body;
  // A call without arguments counts as an empty object, so handlers can look up members without
  // testing the type first.
  if (text.empty()) return nlohmann::json::object();
  // Bounded, like every JSON from outside: a value nested deeper is never
  // built, stored or copied.
  auto args = parse_bounded_json(text);
  if (!args) return Error{"invalid arguments: " + args.error().message};
  if (!args->is_object()) return Error{"invalid arguments: not a JSON object"};
  return args;
}

void dispatch(std::unique_ptr<PendingCall> call, std::string body) {
  auto core = call->core.lock();
  if (!core) return;  // shutting down: the responder answers with an error
  bool bytes = false;
  auto args = read_args(call->uri, body, &bytes);
  if (!args) {
    call->responder->answer(args.error());
    return;
  }
  // Arguments outside the grant's scope never reach the service.
  if (call->scope) {
    auto narrowed = narrow_arguments(*call->scope, user_scope_dirs(), *args);
    if (!narrowed) {
      call->responder->answer(narrowed.error());
      return;
    }
  }
  // cc lives in this stack frame, so a handler that answers later has to copy what it needs from
  // it.
  CommandCall cc{App(core), call->window, std::move(*args), nullptr, call->scope};
  if (bytes) cc.body = std::make_shared<const std::string>(std::move(body));
  auto responder = call->responder;
  // If a handler replies and then throws, the second answer from the catch block is dropped, since
  // answered_ is already set.
  try {
    call->handler(cc, [responder](Result<nlohmann::json> r) { responder->answer(std::move(r)); });
  } catch (const std::exception& e) {
    // A handler reads its arguments with the JSON library, which throws on a
    // missing member or a wrong type.
    responder->answer(Error{std::string("invalid arguments: ") + e.what()});
  }
}

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the ownership that handle_request gave up with release(), so the call is freed on
  // the error path too.
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GErrorOut error;
  g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, error.out());
  if (error) {
    call->responder->answer(Error{"cannot read the request: " + error.message()});
    return;
  }
  // The bytes can be stolen only from a closed stream; the CLOSE_TARGET flag of the splice closes
  // it beforehand.
  GBytesPtr bytes(g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(source)));
  gsize size = 0;
  // The data pointer may be null for an empty body, and a std::string must not be built from a
  // null pointer.
  const char* p = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  dispatch(std::move(call), std::string(p ? p : "", size));
}

void handle_request(WebKitURISchemeRequest* request, gpointer user_data) {
  // The callback's data is a weak pointer, so the scheme registration does not keep the core
  // alive.
  auto core = static_cast<std::weak_ptr<AppCore>*>(user_data)->lock();
  if (!core) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, "shutting down"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);

  // The caller as the engine knows it: the window of the requesting web view,
  // the origin WebKit put on the request, and the document that view shows.
  Caller caller{"", false};
  // A view that belongs to no known window leaves the label empty and local_origin false, which
  // check_access refuses for the grants of main_capability.
  for (const auto& [label, window] : core->windows) {
    if (window->web_view() != view) continue;
    caller.window = label;
    caller.local_origin = origin && std::string_view(origin) == kAssetOrigin && is_local_document(window->uri());
  }

  const char* path = webkit_uri_scheme_request_get_path(request);
  auto target = parse_ipc_path(path ? path : "");
  std::string name = target ? target->service + "." + target->operation : std::string(path ? path : "");
  auto responder = std::make_shared<Responder>(request, caller.local_origin, name);

  std::string_view m = method ? method : "";
  if (m == "OPTIONS" && caller.local_origin) {
    responder->answer_preflight();
    return;
  }
  if (m != "POST") {
    responder->answer(Error{"method not allowed"});
    return;
  }
  if (!target) {
    responder->answer(Error{"not allowed: " + name});
    return;
  }
  // The grant is checked before the handler is looked up, so an operation that is not granted gets
  // 403 whether or not a handler exists; 501 is left for granted ones.
  auto grant = check_access(core->context.access, target->service, target->operation, caller);
  if (!grant) {
    responder->answer(grant.error());
    return;
  }
  CommandHandler handler = core->commands.find(target->service, target->operation);
  if (!handler) {
    responder->answer(Error{"unsupported: " + name});
    return;
  }
  const CommandScope* scope = nullptr;
  if ((*grant)->scope) {
    auto it = core->context.access.scopes.find(*(*grant)->scope);
    if (it != core->context.access.scopes.end()) scope = &it->second;
  }
  auto call =
      std::make_unique<PendingCall>(PendingCall{core, responder, std::move(*target), caller.window,
                                                webkit_uri_scheme_request_get_uri(request), scope, std::move(handler)});
  // The body arrives as a stream from the web process; it is read without
  // blocking the GUI thread.
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) {
    dispatch(std::move(call), std::string());
    return;
  }
  auto source = GObjectPtr<GInputStream>::adopt(body);
  auto sink = GObjectPtr<GOutputStream>::adopt(g_memory_output_stream_new_resizable());
  // The operation holds its own references to both streams, so the local pointers may go out of
  // scope. release() hands the call to on_body_read, which has to free it.
  g_output_stream_splice_async(
      sink.get(), source.get(),
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, on_body_read, call.release());
}

}  // namespace

void install_command_bridge(const std::shared_ptr<AppCore>& core) {
  register_core_commands(core->commands);
  WebKitWebContext* context = core->web_context.get();
  webkit_web_context_register_uri_scheme(context, kIpcScheme, handle_request, new std::weak_ptr<AppCore>(core),
                                         [](gpointer p) { delete static_cast<std::weak_ptr<AppCore>*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
  // The page reaches the bridge across origins, so the scheme has to take part in CORS for the
  // headers set in finish to have an effect.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
}

}  // namespace ovrix
