#include "platform/window/window_state.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/app.h"
#include "platform/core/bounded_json.h"
#include "platform/store/kv_store.h"
#include "platform/window/web_window.h"

namespace ovrix {

// ---- the file ----

std::string serialize_window_states(const WindowStates& states) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  for (const auto& [label, s] : states) {
    nlohmann::ordered_json j;
    j["width"] = s.width;
    j["height"] = s.height;
    j["x"] = s.x;
    j["y"] = s.y;
    j["prev_x"] = s.prev_x;
    j["prev_y"] = s.prev_y;
    j["maximized"] = s.maximized;
    j["visible"] = s.visible;
    j["decorated"] = s.decorated;
    j["fullscreen"] = s.fullscreen;
    root[label] = std::move(j);
  }
  return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

std::optional<int> int_field(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  double v = it->get<double>();
  if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(std::lround(v));
}

std::optional<bool> bool_field(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// The entries of the file's object.
WindowStates window_states_of(const nlohmann::json& root) {
  WindowStates states;
  for (const auto& [label, j] : root.items()) {
    if (!j.is_object()) continue;
    auto width = int_field(j, "width"), height = int_field(j, "height"), x = int_field(j, "x"), y = int_field(j, "y"),
         prev_x = int_field(j, "prev_x"), prev_y = int_field(j, "prev_y");
    auto maximized = bool_field(j, "maximized"), visible = bool_field(j, "visible"),
         decorated = bool_field(j, "decorated"), fullscreen = bool_field(j, "fullscreen");
    if (!width || !height || !x || !y || !prev_x || !prev_y || !maximized || !visible || !decorated || !fullscreen)
      continue;
    states[label] =
        WindowState{*width, *height, *x, *y, *prev_x, *prev_y, *maximized, *visible, *decorated, *fullscreen};
  }
  return states;
}

}  // namespace

std::optional<WindowStates> read_window_states(const std::string& text) {
  auto root = parse_bounded_json(text);
  if (!root || !root->is_object()) return std::nullopt;
  return window_states_of(*root);
}

WindowStates parse_window_states(const std::string& text) { return read_window_states(text).value_or(WindowStates{}); }

bool position_on_monitors(int x, int y, const std::vector<MonitorArea>& monitors) {
  for (const auto& m : monitors) {
    if (m.width <= 0 || m.height <= 0) continue;
    long long dx = static_cast<long long>(x) - m.x;
    long long dy = static_cast<long long>(y) - m.y;
    if (dx >= 0 && dy >= 0 && dx < m.width && dy < m.height) return true;
  }
  return false;
}

std::pair<int, int> fit_to_work_area(int width, int height, int x, int y, const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return {width, height};
  auto first = [&monitors](auto wanted) -> const Monitor* {
    auto it = std::find_if(monitors.begin(), monitors.end(), wanted);
    return it == monitors.end() ? nullptr : &*it;
  };
  const Monitor* chosen = first([&](const Monitor& m) { return position_on_monitors(x, y, {m.geometry}); });
  if (!chosen) chosen = first([](const Monitor& m) { return m.primary; });
  if (!chosen) chosen = &monitors.front();
  const MonitorArea& a =
      chosen->workarea.width > 0 && chosen->workarea.height > 0 ? chosen->workarea : chosen->geometry;
  if (a.width <= 0 || a.height <= 0) return {width, height};
  return {std::clamp(width, 1, a.width), std::clamp(height, 1, a.height)};
}

// ---- the service ----

// Follows one window: its normal size and position (kept while it is
// maximized or fullscreen) and where it is now.
struct WindowStateService::Tracker {
  WebWindow* window = nullptr;
  int width = 0;
  int height = 0;
  int normal_x = 0;
  int normal_y = 0;
  int x = 0;
  int y = 0;
  gulong configure_handler = 0;
  gulong destroy_handler = 0;

  void follow(WebWindow& w) {
    window = &w;
    configure_handler = g_signal_connect(w.gtk_window(), "configure-event", G_CALLBACK(&Tracker::on_configure), this);
    destroy_handler = g_signal_connect(w.gtk_window(), "destroy", G_CALLBACK(&Tracker::on_destroy), this);
  }
  // Stops following the window (still there).
  void forget() {
    if (!window) return;
    g_signal_handler_disconnect(window->gtk_window(), configure_handler);
    g_signal_handler_disconnect(window->gtk_window(), destroy_handler);
    window = nullptr;
  }

  bool fullscreen() const {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window->gtk_window()));
    return g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_FULLSCREEN);
  }

  // Reads the geometry from the window system; the normal geometry only
  // while the window is neither maximized nor fullscreen.
  void update() {
    GtkWindow* w = window->gtk_window();
    if (!gtk_widget_get_mapped(GTK_WIDGET(w))) return;
    gtk_window_get_position(w, &x, &y);
    if (gtk_window_is_maximized(w) || fullscreen()) return;
    gtk_window_get_size(w, &width, &height);
    normal_x = x;
    normal_y = y;
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
    static_cast<Tracker*>(self)->update();
    return FALSE;
  }
  // A window that goes (a lost one not made again) is followed no more.
  static void on_destroy(GtkWidget*, gpointer self) { static_cast<Tracker*>(self)->window = nullptr; }
};

WindowStateService::WindowStateService(std::string file_name) : file_name_(std::move(file_name)) {}

WindowStateService::~WindowStateService() {
  for (auto& [label, t] : trackers_) t->forget();
}

Result<void> WindowStateService::start(App& app) {
  auto root = user_config_dir();
  // Without a configuration directory nothing is restored or saved.
  if (!root) return Ok();
  file_ = UserFile{*root, app.context().config.identifier + "/" + file_name_};
  // A file that cannot be used is not read into the windows and is kept
  // aside by the write at exit.
  JsonObjectFile file = read_json_object_file(file_->path(), kMaxFileSize);
  unusable_ = file.unusable;
  saved_ = window_states_of(file.members);
  return Ok();
}

namespace {

std::vector<Monitor> current_monitors(GtkWindow* window) {
  std::vector<Monitor> monitors;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle g, w;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &w);
    monitors.push_back({{g.x, g.y, g.width, g.height}, {w.x, w.y, w.width, w.height}, gdk_monitor_is_primary(m) != 0});
  }
  return monitors;
}

std::vector<MonitorArea> geometries(const std::vector<Monitor>& monitors) {
  std::vector<MonitorArea> areas;
  for (const auto& m : monitors) areas.push_back(m.geometry);
  return areas;
}

}  // namespace

void WindowStateService::window_created(App& /*app*/, WebWindow& window) {
  GtkWindow* w = window.gtk_window();
  auto tracker = std::make_unique<Tracker>();
  tracker->window = &window;
  gtk_window_get_size(w, &tracker->width, &tracker->height);

  // The state to restore: the file's at start; for a window made again after
  // the one before it was lost, that one's size and place, not shown (it is
  // called back like a window closed to the tray).
  std::optional<WindowState> restore;
  if (auto old = trackers_.find(window.label()); old != trackers_.end()) {
    // What was tracked of it (its window system window is gone: nothing is asked of it).
    Tracker& t = *old->second;
    WindowState last;
    last.width = t.width;
    last.height = t.height;
    last.x = last.prev_x = t.normal_x;
    last.y = last.prev_y = t.normal_y;
    last.visible = false;
    last.decorated = gtk_window_get_decorated(w);
    restore = last;
    // The lost window still exists until its replacement is in place.
    t.forget();
    trackers_.erase(old);
  } else if (auto it = saved_.find(window.label()); it != saved_.end()) {
    restore = it->second;
  }
  if (restore) {
    const WindowState& s = *restore;
    // A window maximized or fullscreen again is placed at its normal
    // position, so that it goes back there when it is restored.
    const bool normal = !s.maximized && !s.fullscreen;
    const int x = normal ? s.x : s.prev_x;
    const int y = normal ? s.y : s.prev_y;
    const auto monitors = current_monitors(w);
    if (s.width > 0 && s.height > 0) {
      // Never larger than the screen it goes to (the file may say anything).
      auto [width, height] = fit_to_work_area(s.width, s.height, x, y, monitors);
      gtk_window_resize(w, width, height);
      tracker->width = width;
      tracker->height = height;
    }
    if (position_on_monitors(x, y, geometries(monitors))) {
      gtk_window_set_position(w, GTK_WIN_POS_NONE);
      gtk_window_move(w, x, y);
      tracker->normal_x = tracker->x = x;
      tracker->normal_y = tracker->y = y;
    }
    if (s.maximized)
      gtk_window_maximize(w);
    else if (window.is_maximized())
      gtk_window_unmaximize(w);
    gtk_window_set_decorated(w, s.decorated);
    if (s.fullscreen)
      gtk_window_fullscreen(w);
    else if (window.is_fullscreen())
      gtk_window_unfullscreen(w);
    // Restoring shows a window saved visible and never hides one.
    if (s.visible) {
      window.show();
      window.focus();
    }
  }
  tracker->follow(window);
  trackers_[window.label()] = std::move(tracker);
}

void WindowStateService::exiting(App& /*app*/) {
  if (!file_ || trackers_.empty()) return;
  WindowStates states = saved_;
  for (auto& [label, t] : trackers_) {
    if (!t->window) continue;
    t->update();
    GtkWindow* w = t->window->gtk_window();
    WindowState s;
    s.width = t->width;
    s.height = t->height;
    s.x = t->x;
    s.y = t->y;
    s.prev_x = t->normal_x;
    s.prev_y = t->normal_y;
    s.maximized = t->window->is_maximized();
    s.visible = t->window->is_visible();
    s.decorated = gtk_window_get_decorated(w);
    s.fullscreen = t->fullscreen();
    states[label] = s;
  }
  ReplaceOptions options = unusable_ ? keep_unusable_aside(*file_) : ReplaceOptions{};
  // A failed write keeps the old file; there is no one to tell at exit.
  if (write_file_atomically(*file_, serialize_window_states(states), options)) unusable_ = false;
}

}  // namespace ovrix
