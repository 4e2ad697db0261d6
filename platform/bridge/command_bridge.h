// The command bridge: the page calls a service operation with a POST on
// ipc://localhost/<service>/<operation>. Who calls is taken from the web
// engine, never from the page: the request's web view gives the window, and
// the "Origin" header that WebKit sets (together with the document the web
// view shows) tells whether the call comes from the embedded console. Every
// call is checked against the access table before any service code runs.
//
// Body: the arguments as a JSON object (text). A call that carries bytes (a
// file's contents) sends them raw as the body and its JSON arguments in the
// query parameter "args". Answer: 200 with the result as JSON, or an error
// status with the reason as plain text ("not allowed: webview.clear_all_browsing_data").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ovrix {

struct AppCore;

inline constexpr const char* kIpcScheme = "ipc";

// Registers the scheme on the shell's web context and the core operations
// (application, event bus, window, web view) on its command registry.
void install_command_bridge(const std::shared_ptr<AppCore>& core);

struct IpcTarget {
  std::string service;
  std::string operation;
};
// "/store/get" -> {"store", "get"}; names are lower-case letters, digits and
// '_'. Nothing for any other path.
std::optional<IpcTarget> parse_ipc_path(std::string_view path);

// The HTTP status for an error message of a call.
int ipc_error_status(std::string_view message);

}  // namespace ovrix
