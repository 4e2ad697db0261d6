// The configuration compiled into the executable and the AppContext built
// from it at start-up. Nothing here is read from a file at run time.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capabilities/access_table.h"
#include "platform/window/embedded_assets.h"

namespace ovrix {

struct WindowSettings {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool file_drop_enabled = false;
  std::string title_bar_style;  // "overlay"; not applied by the Linux window
  bool title_hidden = false;    // not applied by the Linux window
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool centered = false;
  bool focus = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of the two-line minisign public-key file
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  std::string csp;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  nlohmann::ordered_json plugin_settings;  // {"_updaterNote": [...], "updater": {...}}

  UpdaterSettings updater() const;
};

struct PackageInfo {
  std::string display_name;
  std::string package_name;
  std::string version;
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> pixels;  // 8-bit RGBA, rows top to bottom
};

// A script the shell adds to the page before the console's own scripts run.
struct PageScript {
  std::string name;
  std::string source;
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  RgbaImage default_window_icon;
  AccessTable access;
  std::vector<PageScript> page_scripts;
  const EmbeddedAssets* assets = nullptr;
};

// Straight construction of the constants around the given asset table.
AppContext build_app_context(const EmbeddedAssets& assets);

// Compiled-in values that other code names directly.
const char* updater_pubkey();
std::vector<PageScript> shell_page_scripts();

}  // namespace ovrix
