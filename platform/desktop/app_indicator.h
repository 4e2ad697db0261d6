// The application-indicator library (libayatana-appindicator3 or
// libappindicator3), loaded at run time. Only the few functions the tray
// uses are declared here; the indicator is a GObject we own by reference.
#pragma once

#include <gtk/gtk.h>

#include <span>
#include <string>

#include "platform/core/result.h"

namespace ovrix {

// The library's AppIndicator instance (a GObject).
struct AppIndicatorInstance;

enum class AppIndicatorCategory : int {
  ApplicationStatus = 0,
  Communications = 1,
  SystemServices = 2,
  Hardware = 3,
  Other = 4
};
enum class AppIndicatorStatus : int { Passive = 0, Active = 1, Attention = 2 };

struct AppIndicatorApi {
  AppIndicatorInstance* (*new_with_path)(const char* id, const char* icon_name, AppIndicatorCategory category,
                                         const char* icon_theme_path) = nullptr;
  void (*set_status)(AppIndicatorInstance* self, AppIndicatorStatus status) = nullptr;
  void (*set_menu)(AppIndicatorInstance* self, GtkMenu* menu) = nullptr;
  void (*set_icon_full)(AppIndicatorInstance* self, const char* icon_name, const char* icon_desc) = nullptr;
  // Optional (nullptr when the library lacks it): the item's title, which
  // status areas show as the icon's tooltip.
  void (*set_title)(AppIndicatorInstance* self, const char* title) = nullptr;
  // The file name that was loaded.
  std::string library;
};

// The names tried, in this order.
inline constexpr const char* kAppIndicatorLibraries[] = {
    "libayatana-appindicator3.so.1",
    "libappindicator3.so.1",
    "libayatana-appindicator3.so",
    "libappindicator3.so",
};

// Loads the first of `candidates` that opens and has every required function
// (`set_title` is optional); the library stays loaded for the rest of the process.
Result<AppIndicatorApi> load_app_indicator(std::span<const char* const> candidates);

// The library from kAppIndicatorLibraries, loaded on first use. When none
// loads the process ends with a fatal error.
const AppIndicatorApi& app_indicator();

}  // namespace ovrix
