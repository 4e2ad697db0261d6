// The window layer follows the desktop's light or dark preference: it reads
// "color-scheme" of "org.freedesktop.appearance" from the settings portal on
// the session bus, listens for its changes, and sets GTK's
// gtk-application-prefer-dark-theme, from which the web view answers the
// page's prefers-color-scheme. Without the portal GTK's own setting stays.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/gobject_ptr.h"

namespace ovrix {

// The portal's value: 1 prefers dark, 2 prefers light, 0 (and anything else)
// states no preference, which leaves the toolkit's own setting.
std::optional<bool> prefer_dark_for(uint32_t color_scheme);

class ColorSchemeFollower {
 public:
  // Starts following on the GUI thread; every step is asynchronous.
  ColorSchemeFollower();
  ~ColorSchemeFollower();
  ColorSchemeFollower(const ColorSchemeFollower&) = delete;
  ColorSchemeFollower& operator=(const ColorSchemeFollower&) = delete;

 private:
  static void on_bus(GObject*, GAsyncResult*, gpointer self);
  static void on_read(GObject*, GAsyncResult*, gpointer self);
  static void on_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                         gpointer self);
  void read(const char* method);
  void apply(GVariant* value);

  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> bus_;
  guint subscription_ = 0;
  bool toolkit_default_ = false;
  bool used_read_one_ = true;
};

}  // namespace ovrix
