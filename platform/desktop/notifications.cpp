/*
 * Offers notification commands to the page and carries them out as asynchronous calls on the
 * session bus. Each call first obtains the bus, then invokes the server's method, and hands either
 * a result or an error text to a callback. Permission is judged by whether the server answers at
 * all. Sending takes two calls in a row: the server's capabilities decide how the body is written,
 * and only then is the notification itself sent.
 */
#include "platform/desktop/notifications.h"

#include <gio/gio.h>

#include <memory>

#include "platform/bridge/commands.h"
#include "platform/core/app.h"
#include "platform/core/gobject_ptr.h"

namespace ovrix {

// With markup, "a<b" is sent as "a&lt;b"; without it the text goes out unchanged, since escapes
// would be shown literally.
std::string notification_body(std::string_view text, bool server_reads_markup) {
  // Invalid UTF-8 is replaced first, because GVariant strings and the markup escaper both need
  // valid UTF-8.
  GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  if (!server_reads_markup) return valid.get();
  GCharPtr escaped(g_markup_escape_text(valid.get(), -1));
  return escaped.get();
}

namespace {

using json = nlohmann::json;

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kTimeoutMs = 5000;

// The reply of a method of the notification service: the returned tuple, or
// the error's text.
using DbusDone = std::function<void(GVariantPtr result, std::string error)>;

// Returns at once; done runs later, exactly once, with either a non-null result or a null one and
// an error text. A floating params is taken over on both paths.
void call_server(const char* method, GVariant* params, const GVariantType* reply_type, DbusDone done) {
  struct Call {
    std::string method;
    GVariant* params;  // floating or null; consumed by the call
    const GVariantType* reply_type;
    DbusDone done;
  };
  auto* c = new Call{method, params, reply_type, std::move(done)};
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* res, gpointer data) {
        std::unique_ptr<Call> c(static_cast<Call*>(data));
        GErrorOut error;
        auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(res, error.out()));
        if (!bus) {
          // The call that would have consumed the floating params is never made, so it is sunk and
          // released here.
          if (c->params) g_variant_unref(g_variant_ref_sink(c->params));
          return c->done(nullptr, "no session bus: " + error.message());
        }
        // Ownership of the Call passes to the inner callback, which takes it back into a
        // unique_ptr. Until then its method name and params must stay alive.
        Call* raw = c.release();
        g_dbus_connection_call(
            bus.get(), kName, kPath, kName, raw->method.c_str(), raw->params, raw->reply_type, G_DBUS_CALL_FLAGS_NONE,
            kTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* res, gpointer data) {
              std::unique_ptr<Call> c(static_cast<Call*>(data));
              GErrorOut error;
              GVariantPtr result(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, error.out()));
              c->done(std::move(result), error ? error.message() : std::string());
            },
            raw);
      },
      c);
}

// Granted while the notification service answers.
void query_permission(std::function<void(bool)> done) {
  // A reply of any other type than four strings is reported as an error by GDBus and so counts as
  // not granted.
  call_server("GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"),
              [done = std::move(done)](GVariantPtr result, std::string) { done(result != nullptr); });
}

// Who sends: the name shown, and the installed icon and desktop entry (both
// named after the package, as the package installs them), by which
// notification centres show and group the program's notifications.
struct Sender {
  std::string app_name;
  std::string icon;
  std::string desktop_entry;
};

void send_notification(const Sender& sender, std::string title, std::string body, CommandReply reply) {
  // Whether the server reads markup in bodies decides how the body is sent.
  call_server("GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
              [sender, title = std::move(title), body = std::move(body), reply](GVariantPtr caps, std::string error) {
                if (!caps) return reply(Error{"cannot reach the notification service: " + error});
                bool markup = false;
                GVariantPtr list(g_variant_get_child_value(caps.get(), 0));
                gsize n = 0;
                // This array is a shallow copy: only the array is freed, while the strings belong
                // to list, which must outlive the loop.
                const gchar** names = g_variant_get_strv(list.get(), &n);
                for (gsize i = 0; i < n; ++i) markup = markup || g_strcmp0(names[i], "body-markup") == 0;
                g_free(names);
                GCharPtr summary(g_utf8_make_valid(title.data(), static_cast<gssize>(title.size())));
                std::string text = notification_body(body, markup);
                GVariantBuilder actions, hints;
                // No action buttons are added, but the signature still needs the empty array.
                // g_variant_new below consumes both builders, so neither is cleared here.
                g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
                g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
                g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                                      g_variant_new_string(sender.desktop_entry.c_str()));
                // The 0 replaces no earlier notification, and -1 leaves the display time to the
                // server.
                GVariant* params = g_variant_new("(susssasa{sv}i)", sender.app_name.c_str(), 0u, sender.icon.c_str(),
                                                 summary.get(), text.c_str(), &actions, &hints, -1);
                call_server("Notify", params, G_VARIANT_TYPE("(u)"), [reply](GVariantPtr id, std::string error) {
                  // The returned id only shows success; it is not kept, so a notification cannot
                  // be updated or closed later from here.
                  if (!id) return reply(Error{"cannot show the notification: " + error});
                  reply(json(nullptr));
                });
              });
}

}  // namespace

Result<void> NotificationService::start(App& app) {
  CommandRegistry& c = app.commands();
  c.add("notification", "is_permission_granted", [](const CommandCall&, CommandReply reply) {
    query_permission([reply](bool granted) { reply(json(granted)); });
  });
  // Both commands below share this: asking for permission opens no prompt and just reports whether
  // the server answers now.
  auto state = [](const CommandCall&, CommandReply reply) {
    query_permission([reply](bool granted) { reply(json(granted ? "granted" : "denied")); });
  };
  c.add("notification", "request_permission", state);
  c.add("notification", "permission_state", state);
  const std::string& package = app.context().package.package_name;
  const Sender sender{app.context().config.product_name, package, package};
  // The sender is captured by value because the command runs long after start has returned.
  c.add("notification", "notify", [sender](const CommandCall& call, CommandReply reply) {
    // A missing or non-string title throws from the JSON library. A missing body becomes empty,
    // but one that is present with another type throws too.
    std::string title = call.args.at("title").get<std::string>();
    std::string body = call.args.value("body", std::string());
    send_notification(sender, std::move(title), std::move(body), std::move(reply));
  });
  return Ok();
}

}  // namespace ovrix
