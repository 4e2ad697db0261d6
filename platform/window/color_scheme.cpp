/*
 * Keeps GTK's dark-theme switch in step with the desktop's colour preference. The constructor asks
 * for the session bus; on_bus then subscribes to the portal's change signal and starts a first
 * read. The read's answer and later signals both end in apply, which unwraps the value and sets
 * the switch. The callbacks carry a bare pointer to the follower, so the destructor has to cancel
 * pending calls and drop the subscription.
 */
#include "platform/window/color_scheme.h"

#include <gtk/gtk.h>

#include <cstring>

namespace ovrix {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

void set_prefer_dark(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings) g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

}  // namespace

std::optional<bool> prefer_dark_for(uint32_t color_scheme) {
  if (color_scheme == 1) return true;
  if (color_scheme == 2) return false;
  return std::nullopt;
}

ColorSchemeFollower::ColorSchemeFollower() : cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
  // Read before anything here changes the setting, so this is GTK's own value, to which apply
  // returns when the desktop states no preference.
  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  if (settings) g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  toolkit_default_ = dark;
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &ColorSchemeFollower::on_bus, this);
}

ColorSchemeFollower::~ColorSchemeFollower() {
  // A pending call now finishes with a cancelled error, and its callback returns without touching
  // the destroyed follower.
  g_cancellable_cancel(cancellable_.get());
  // The id is nonzero only once bus_ is set. A signal delivered after destruction would otherwise
  // reach on_changed with a dangling pointer.
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void ColorSchemeFollower::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  GErrorOut error;
  auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
  // Cancelled means the follower is gone; no bus means no portal.
  if (!bus) return;
  auto* self = static_cast<ColorSchemeFollower*>(data);
  self->bus_ = bus;
  // Subscribed before the first read, so a change made while the read is under way is still
  // reported.
  self->subscription_ = g_dbus_connection_signal_subscribe(bus.get(), kPortalName, kSettingsInterface, "SettingChanged",
                                                           kPortalPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                           &ColorSchemeFollower::on_changed, self, nullptr);
  self->read("ReadOne");
}

void ColorSchemeFollower::read(const char* method) {
  // Remembered for on_read, which falls back to "Read" only after a failed "ReadOne"; a failing
  // "Read" is thus not tried again.
  used_read_one_ = std::strcmp(method, "ReadOne") == 0;
  g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kSettingsInterface, method,
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), &ColorSchemeFollower::on_read, this);
}

void ColorSchemeFollower::on_read(GObject* source, GAsyncResult* result, gpointer data) {
  GErrorOut error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (!reply) {
    // Checked before `data` is used, since a cancelled call may finish after the follower is
    // destroyed.
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<ColorSchemeFollower*>(data);
    // Portals older than ReadOne answer Read; no portal answers neither.
    if (self->used_read_one_ && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD))
      self->read("Read");
    return;
  }
  GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
  static_cast<ColorSchemeFollower*>(data)->apply(value.get());
}

void ColorSchemeFollower::on_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                     GVariant* parameters, gpointer data) {
  // g_variant_get needs parameters that match its format, so a signal of another shape is dropped
  // first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* ns = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  // The two strings point into `parameters` and are not freed; the value is a new reference, which
  // `owned` releases.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  GVariantPtr owned(value);
  // The namespace can hold other settings, whose changes arrive through the same subscription.
  if (std::strcmp(ns, kNamespace) == 0 && std::strcmp(key, kKey) == 0)
    static_cast<ColorSchemeFollower*>(data)->apply(value);
}

void ColorSchemeFollower::apply(GVariant* value) {
  // Read wraps the value in one more variant than ReadOne.
  GVariantPtr inner(g_variant_ref(value));
  while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT)) inner.reset(g_variant_get_variant(inner.get()));
  if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) return;
  auto dark = prefer_dark_for(g_variant_get_uint32(inner.get()));
  // With 2 the switch goes off even if GTK started dark; with 0 it returns to toolkit_default_.
  set_prefer_dark(dark.value_or(toolkit_default_));
}

}  // namespace ovrix
