// A top-level window holding one web view. GUI thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "capabilities/app_config.h"
#include "platform/core/gobject_ptr.h"
#include "platform/window/user_gesture.h"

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

  // True once for a button or key press in the web view within a short time
  // (user_gesture.h; a held key's repeats are no presses); the press is used
  // up. What the page may only do when the user asked for it (open an
  // address outside) asks here.
  bool take_user_gesture();

  // The window system's window was destroyed from outside the program (an X
  // client's XDestroyWindow, e.g. "xdotool windowclose"). From then on
  // nothing is asked of it; `on_lost` is called once, on the GUI thread from
  // inside event handling (queue what it does), and the WebWindow should be
  // replaced and destroyed soon.
  void set_lost_handler(std::function<void(WebWindow&)> on_lost) { on_lost_ = std::move(on_lost); }
  bool lost() const { return lost_; }

 private:
  WebWindow() = default;
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_key_release(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_unrealize(GtkWidget*, gpointer self);
  static GdkFilterReturn watch_x11(GdkXEvent* xevent, GdkEvent*, gpointer self);
  void mark_lost();

  std::string label_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list; destroyed in ~WebWindow
  WebKitWebView* view_ = nullptr;
  EventHandler on_event_;
  GdkWindowState state_ = static_cast<GdkWindowState>(0);
  UserGesture gesture_;
  GdkWindow* watched_ = nullptr;  // the toplevel's window whose X events are watched
  bool lost_ = false;
  std::function<void(WebWindow&)> on_lost_;
};

}  // namespace ovrix
