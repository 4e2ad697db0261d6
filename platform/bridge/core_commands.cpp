/*
 * Registers handlers for the app, event and window operations, which answer through the reply
 * before they return. The window ones go through add_window_query and with_caller, which find the
 * calling window by its label and turn a missing one into an error. Reading an argument may throw
 * on a missing member or a wrong type; the bridge's dispatch catches that and answers with
 * "invalid arguments".
 */
#include "platform/bridge/core_commands.h"

#include <gtk/gtk.h>

#include <atomic>
#include <memory>

#include "platform/window/web_window.h"

#ifndef OVRIX_PACKAGE_KIND
#define OVRIX_PACKAGE_KIND "deb"
#endif

namespace ovrix {
namespace {

using json = nlohmann::json;

// A payload argument: the JSON text the page serialised; "null" when absent.
Result<std::string> payload_text(const json& args) {
  // Absent and JSON null both become the text "null", so the event bus is handed valid JSON text
  // in either case.
  if (!args.contains("payload") || args["payload"].is_null()) return std::string("null");
  std::string text = args.at("payload").get<std::string>();
  // The payload is JSON text carried inside a JSON string: the text {"n":1} is passed on
  // unchanged, the bare text hello is refused. accept only checks the syntax and builds no value.
  if (!json::accept(text)) return Error{"invalid arguments: the payload is not JSON text"};
  return text;
}

// Runs fn with the calling window; an error when it is gone.
void with_caller(const CommandCall& call, const CommandReply& reply, const std::function<json(WebWindow&)>& fn) {
  // Looked up when the handler runs, as the window may have closed while the request body was
  // being read.
  WebWindow* w = call.app.window(call.window);
  if (!w) return reply(Error{"no window " + call.window});
  reply(fn(*w));
}

json size_of(int width, int height) { return {{"width", width}, {"height", height}}; }
json position_of(int x, int y) { return {{"x", x}, {"y", y}}; }

// fn moves into the registered handler and stays there after this function returns, so it must not
// capture references to locals.
void add_window_query(CommandRegistry& commands, const char* op, std::function<json(WebWindow&)> fn) {
  commands.add("window", op,
               [fn = std::move(fn)](const CommandCall& call, CommandReply reply) { with_caller(call, reply, fn); });
}

}  // namespace

void register_core_commands(CommandRegistry& commands) {
  // ---- application information ----
  commands.add("app", "get_name",
               [](const CommandCall& c, CommandReply r) { r(json(c.app.context().config.product_name)); });
  commands.add("app", "get_version",
               [](const CommandCall& c, CommandReply r) { r(json(c.app.context().config.version)); });
  commands.add("app", "get_identifier",
               [](const CommandCall& c, CommandReply r) { r(json(c.app.context().config.identifier)); });
  commands.add("app", "get_bundle_type", [](const CommandCall&, CommandReply r) { r(json(OVRIX_PACKAGE_KIND)); });
  // The version of the web engine the shell runs on.
  commands.add("app", "get_platform_version", [](const CommandCall&, CommandReply r) {
    // These functions report the library loaded at run time, whereas the version macros of the
    // headers are fixed at compile time.
    r(json(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version())));
  });

  // ---- event bus ----
  // Page listeners live in the page: the bus hands every event to the pages
  // of the embedded console, and the page's script calls its own handlers.
  // Listening here checks the name and gives the listener an id.
  auto next_listener = std::make_shared<std::atomic<uint64_t>>(1);
  // The counter is held through a shared pointer because it has to outlive this function and
  // because CommandRegistry::find returns copies of the handler, which must all go on counting
  // together. The first id is 1.
  commands.add("event", "listen", [next_listener](const CommandCall& c, CommandReply r) {
    std::string name = c.args.at("event").get<std::string>();
    if (!EventBus::valid_name(name)) return r(Error{"invalid event name: " + name});
    r(json((*next_listener)++));
  });
  // listen keeps no record of the ids it gives out, so there is nothing to remove here and the id
  // is not looked at.
  commands.add("event", "unlisten", [](const CommandCall&, CommandReply r) { r(json(nullptr)); });
  commands.add("event", "emit", [](const CommandCall& c, CommandReply r) {
    auto payload = payload_text(c.args);
    if (!payload) return r(payload.error());
    auto done = c.app.events().emit(c.args.at("event").get<std::string>(), std::move(*payload));
    if (!done) return r(done.error());
    r(json(nullptr));
  });
  commands.add("event", "emit_to", [](const CommandCall& c, CommandReply r) {
    auto payload = payload_text(c.args);
    if (!payload) return r(payload.error());
    auto done = c.app.events().emit_to(c.args.at("target").get<std::string>(), c.args.at("event").get<std::string>(),
                                       std::move(*payload));
    if (!done) return r(done.error());
    r(json(nullptr));
  });

  // ---- the calling window ----
  add_window_query(commands, "start_dragging", [](WebWindow& w) {
    w.start_dragging();
    return json(nullptr);
  });
  add_window_query(commands, "toggle_maximize", [](WebWindow& w) {
    w.toggle_maximize();
    return json(nullptr);
  });
  add_window_query(commands, "title", [](WebWindow& w) {
    const char* t = gtk_window_get_title(w.gtk_window());
    return json(t ? t : "");
  });
  add_window_query(commands, "scale_factor",
                   [](WebWindow& w) { return json(gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()))); });
  // GTK measures in logical pixels, so the result is multiplied by the integer scale factor: 1440
  // by 900 at scale 2 is reported as 2880 by 1800.
  add_window_query(commands, "inner_size", [](WebWindow& w) {
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()));
    int width = 0, height = 0;
    gtk_window_get_size(w.gtk_window(), &width, &height);
    return size_of(width * scale, height * scale);
  });
  // The GdkWindow exists only once the widget is realized; until then the answer is 0 by 0. The
  // frame extents include the window manager's title bar and borders, which inner_size leaves out.
  add_window_query(commands, "outer_size", [](WebWindow& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()));
    if (!gdk) return size_of(0, 0);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return size_of(frame.width * scale, frame.height * scale);
  });
  // gdk_window_get_origin gives the window's own corner in root coordinates, without the window
  // manager's frame. With no GdkWindow, x and y keep their 0.
  add_window_query(commands, "inner_position", [](WebWindow& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()));
    int x = 0, y = 0;
    if (gdk) gdk_window_get_origin(gdk, &x, &y);
    return position_of(x * scale, y * scale);
  });
  // Takes the corner of the same frame rectangle that outer_size measures, so the two answers fit
  // together.
  add_window_query(commands, "outer_position", [](WebWindow& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()));
    if (!gdk) return position_of(0, 0);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return position_of(frame.x * scale, frame.y * scale);
  });
  add_window_query(commands, "is_visible", [](WebWindow& w) { return json(w.is_visible()); });
  add_window_query(commands, "is_focused", [](WebWindow& w) { return json(w.is_focused()); });
  add_window_query(commands, "is_maximized", [](WebWindow& w) { return json(w.is_maximized()); });
  add_window_query(commands, "is_minimized", [](WebWindow& w) { return json(w.is_minimized()); });
  add_window_query(commands, "is_fullscreen", [](WebWindow& w) { return json(w.is_fullscreen()); });
  // GTK returns a gboolean, which is an int; without the cast the page would receive 1 instead of
  // true.
  add_window_query(commands, "is_decorated",
                   [](WebWindow& w) { return json(static_cast<bool>(gtk_window_get_decorated(w.gtk_window()))); });
  add_window_query(commands, "is_resizable",
                   [](WebWindow& w) { return json(static_cast<bool>(gtk_window_get_resizable(w.gtk_window()))); });
  add_window_query(commands, "is_closable",
                   [](WebWindow& w) { return json(static_cast<bool>(gtk_window_get_deletable(w.gtk_window()))); });
  add_window_query(commands, "is_enabled", [](WebWindow& w) {
    return json(static_cast<bool>(gtk_widget_is_sensitive(GTK_WIDGET(w.gtk_window()))));
  });
}

}  // namespace ovrix
