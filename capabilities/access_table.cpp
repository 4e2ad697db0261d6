/*
 * Builds the table of operations the page in a window may call and decides for a single call
 * whether it passes. main_capability expands the constant lists below into map entries keyed by
 * service and operation, marks the few whose arguments are narrowed with a scope number, and fills
 * in the scopes behind those numbers. check_access looks up one key and tests the entry against
 * the caller, so an operation missing from the lists is refused by default. The command bridge
 * asks it before it looks for a handler.
 */
#include "capabilities/access_table.h"

#include <glib.h>

#include <initializer_list>

namespace ovrix {
namespace {

struct ServiceGrant {
  const char* service;
  // The list does not own its elements: the array behind it lives as long as the ServiceGrant it
  // initialises, which is the whole run for the namespace-scope array below. A copy that outlives
  // its original would point at a dead array.
  std::initializer_list<const char*> operations;
};

// Everything the page in the window "main" may call. Nothing is granted for
// the global shortcut, the process service, the updater or the window-state
// store: native code alone drives them. Of the web view only the read-only
// queries and the developer-tools toggle are granted (not clearing its data),
// and of the window only queries, dragging and the maximize toggle.
const ServiceGrant kGrants[] = {
    {"app",
     {"get_name", "get_version", "get_identifier", "get_bundle_type", "get_platform_version",
      "supports_multiple_windows", "register_listener", "remove_listener"}},
    {"autostart", {"enable", "disable", "is_enabled"}},
    {"clipboard", {"write_text"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"fs",
     {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "write", "write_file"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu",
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "set_as_help_menu",
      "set_as_windows_menu",
      "is_checked",
      "set_checked",
      "is_enabled",
      "set_enabled",
      "text",
      "set_text",
      "set_accelerator",
      "set_icon"}},
    {"notification",
     {"is_permission_granted", "permission_state", "check_permissions", "request_permission", "notify", "show", "batch",
      "cancel", "get_pending", "get_active", "remove_active", "register_action_types", "register_listener",
      "create_channel", "delete_channel", "list_channels"}},
    {"opener", {"open_url"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"resources", {"close"}},
    {"store",
     {"load", "get_store", "get", "set", "has", "delete", "clear", "reset", "keys", "values", "entries", "length",
      "reload", "save"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "toggle_devtools", "position", "size"}},
    {"window",
     {"title",
      "theme",
      "scale_factor",
      "inner_position",
      "outer_position",
      "inner_size",
      "outer_size",
      "current_monitor",
      "primary_monitor",
      "available_monitors",
      "monitor_from_point",
      "cursor_position",
      "is_visible",
      "is_focused",
      "is_decorated",
      "is_resizable",
      "is_maximizable",
      "is_minimizable",
      "is_closable",
      "is_enabled",
      "is_maximized",
      "is_minimized",
      "is_fullscreen",
      "is_always_on_top",
      "get_all_windows",
      "activity_name",
      "scene_identifier",
      "start_dragging",
      "toggle_maximize"}},
};

// Operations narrowed by a command scope.
struct ScopedOperation {
  const char* service;
  const char* operation;
  int scope;
};
const ScopedOperation kScoped[] = {
    {"opener", "open_url", kUrlScope},
    {"fs", "open", kFileScope},
    {"fs", "write", kFileScope},
    {"fs", "write_file", kFileScope},
};

// Entries of the file service that name its application-directory scope sets
// and let no call through.
const char* const kFileScopeSets[] = {"scope_app_dirs", "scope_app_dirs_recursive"};

}  // namespace

AccessTable main_capability() {
  AccessTable table;
  // The template for both loops: window "main", local origin required, no scope, callable. Each
  // entry gets its own copy, so changing one later leaves the others alone.
  const AllowedCommand grant{{"main"}, true, std::nullopt, true};
  for (const auto& g : kGrants)
    for (const char* op : g.operations) table.allowed[{g.service, op}] = grant;
  for (const char* set : kFileScopeSets) {
    // With operation false the entry is in the table, yet check_access refuses a call to
    // fs.scope_app_dirs just as if it were absent.
    AllowedCommand entry = grant;
    entry.operation = false;
    table.allowed[{"fs", set}] = entry;
  }
  // Has to run after the grants are in place: at() throws std::out_of_range for an operation that
  // kGrants does not list, where operator[] would silently add a new entry.
  for (const auto& s : kScoped) table.allowed.at({s.service, s.operation}).scope = s.scope;

  table.scopes[kUrlScope] = CommandScope{{{"url", "http://**"}, {"url", "https://**"}}, {}};
  table.scopes[kFileScope] = CommandScope{{{"path", "$HOME/**"},
                                           {"path", "$DOWNLOAD/**"},
                                           {"path", "$DESKTOP/**"},
                                           {"path", "$DOCUMENT/**"},
                                           {"path", "$TEMP/**"}},
                                          {}};
  // The file service's own scope: empty, so only command scope 2 allows paths.
  table.global_scopes["fs"] = CommandScope{};
  return table;
}

// The result points into the table, so it is valid only while the table lives and keeps the entry.
// For store.get the caller {"main", true} gets the entry, while {"main", false} and {"other",
// true} get the error.
Result<const AllowedCommand*> check_access(const AccessTable& table, std::string_view service,
                                           std::string_view operation, const Caller& caller) {
  // All refusals share this text, so the page cannot tell an unlisted operation from a wrong
  // window. ipc_error_status turns the "not allowed:" prefix into 403.
  Error refused{"not allowed: " + std::string(service) + "." + std::string(operation)};
  auto it = table.allowed.find({std::string(service), std::string(operation)});
  if (it == table.allowed.end()) return refused;
  const AllowedCommand& grant = it->second;
  if (!grant.operation) return refused;
  if (grant.local_origin && !caller.local_origin) return refused;
  // One matching glob is enough, and an empty list admits nobody. The pattern has to match the
  // whole label, so "main" does not match "main2".
  for (const auto& pattern : grant.windows)
    if (g_pattern_match_simple(pattern.c_str(), caller.window.c_str())) return &grant;
  return refused;
}

}  // namespace ovrix
