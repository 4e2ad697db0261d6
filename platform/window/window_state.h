// The window-state store: remembers each window's geometry between runs in a
// JSON file of the application configuration directory. It restores a window
// when it is created and writes the file when the program ends through its
// event loop. A file that cannot be used (not a plain file, over
// kMaxFileSize, not JSON, nested too deep) is ignored and kept aside as
// "<name>.bad" when the file is written.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/service.h"
#include "platform/store/file_io.h"

namespace ovrix {

// Sizes and positions in the window system's logical pixels. `width`,
// `height`, `prev_x` and `prev_y` are the window's normal (not maximized, not
// fullscreen) size and position; `x` and `y` where it is at the moment.
struct WindowState {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int prev_x = 0;
  int prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

// Window label -> state.
using WindowStates = std::map<std::string, WindowState>;

// A JSON object, pretty-printed with two spaces, fields in the order above.
std::string serialize_window_states(const WindowStates& states);
// The entries of such a text; an entry that lacks a field or has one of the
// wrong type is left out. Nothing when the text is not a JSON object nested
// at most kMaxJsonDepth levels deep (bounded_json.h).
std::optional<WindowStates> read_window_states(const std::string& text);
// The same, with no entries for a text that cannot be used.
WindowStates parse_window_states(const std::string& text);

struct MonitorArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// True when the point lies on one of the monitors.
bool position_on_monitors(int x, int y, const std::vector<MonitorArea>& monitors);

struct Monitor {
  MonitorArea geometry;
  MonitorArea workarea;  // without panels and docks
  bool primary = false;
};
// A saved size fitted into the work area of the monitor the window goes to:
// the one holding (x, y), else the primary one (else the first). Sizes are at
// least 1; without monitors the size is kept.
std::pair<int, int> fit_to_work_area(int width, int height, int x, int y, const std::vector<Monitor>& monitors);

class WindowStateService : public Service {
 public:
  // A larger file is not read: it is kept aside like any unusable one
  // (read_json_object_file, keep_unusable_aside).
  static constexpr size_t kMaxFileSize = 1024 * 1024;

  explicit WindowStateService(std::string file_name);
  ~WindowStateService() override;
  const char* name() const override { return "window-state"; }
  Result<void> start(App& app) override;
  void window_created(App& app, WebWindow& window) override;
  void exiting(App& app) override;

  struct Tracker;

 private:
  std::string file_name_;
  std::optional<UserFile> file_;  // none when the configuration directory is unknown
  WindowStates saved_;
  bool unusable_ = false;  // the file found at start could not be used
  std::map<std::string, std::unique_ptr<Tracker>> trackers_;
};

}  // namespace ovrix
