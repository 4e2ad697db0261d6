// A top-level window holding one web view. GUI thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "capabilities/app_config.h"
#include "platform/core/gobject_ptr.h"

namespace ovrix {

struct WindowEvent {
  enum class Kind { CloseRequested };
  Kind kind;
  // For CloseRequested: set to true to refuse the close.
  bool prevent_close = false;
};

class WebWindow {
 public:
  using EventHandler = std::function<void(WebWindow&, WindowEvent&)>;

  // Creates the window and its web view from the settings (not yet shown).
  static std::unique_ptr<WebWindow> create(const WindowSettings& settings, const RgbaImage& icon,
                                           WebKitWebContext* context, WebKitUserContentManager* content,
                                           bool automation, EventHandler on_event);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return label_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  void load(const std::string& uri);
  void show();
  void hide();
  void unminimize();
  void focus();
  void start_dragging();
  void toggle_maximize();
  bool is_visible() const;
  bool is_focused() const;
  bool is_maximized() const;
  bool is_minimized() const;
  bool is_fullscreen() const;

  // Runs a script in the page without waiting for its result.
  void evaluate_script(const std::string& script);
  // Runs a script in the page; `done` is called on the GUI thread once it
  // has run (or failed).
  void evaluate_script(const std::string& script, std::function<void()> done);
  // The address of the document in the web view ("" before the first load).
  std::string uri() const;

 private:
  WebWindow() = default;
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer self);

  std::string label_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list; destroyed in ~WebWindow
  WebKitWebView* view_ = nullptr;
  EventHandler on_event_;
  GdkWindowState state_ = static_cast<GdkWindowState>(0);
};

}  // namespace ovrix
