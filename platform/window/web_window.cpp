#include "platform/window/web_window.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace ovrix {

std::unique_ptr<WebWindow> WebWindow::create(const WindowSettings& s, const RgbaImage& icon, WebKitWebContext* context,
                                             WebKitUserContentManager* content, bool automation,
                                             EventHandler on_event) {
  std::unique_ptr<WebWindow> w(new WebWindow());
  w->label_ = s.label;
  w->on_event_ = std::move(on_event);
  w->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(w->window_, s.title.c_str());
  gtk_window_set_default_size(w->window_, s.width, s.height);
  GdkGeometry hints{};
  hints.min_width = s.min_width;
  hints.min_height = s.min_height;
  gtk_window_set_geometry_hints(w->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(w->window_, s.decorations);
  gtk_window_set_resizable(w->window_, s.resizable);
  gtk_window_set_deletable(w->window_, s.closable);
  gtk_window_set_keep_above(w->window_, s.always_on_top);
  gtk_window_set_skip_taskbar_hint(w->window_, s.skip_taskbar);
  gtk_window_set_accept_focus(w->window_, TRUE);
  gtk_window_set_focus_on_map(w->window_, s.focus);
  if (s.centered) gtk_window_set_position(w->window_, GTK_WIN_POS_CENTER);
  if (!icon.pixels.empty()) {
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        icon.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4, nullptr, nullptr));
    gtk_window_set_icon(w->window_, pixbuf.get());
  }

  w->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                          "is-controlled-by-automation", automation, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(w->view_);
  webkit_settings_set_enable_developer_extras(settings, automation);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // One page for the whole run: nothing to go back to, no page cache. It
  // draws forms, lists and charts; without GPU compositing the web process
  // loads no GL stack (measured with bench/startup.py: a third less memory,
  // and a much quicker first picture where GL is software).
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(w->window_), GTK_WIDGET(w->view_));
  gtk_widget_show(GTK_WIDGET(w->view_));

  g_signal_connect(w->window_, "delete-event", G_CALLBACK(on_delete), w.get());
  g_signal_connect(w->window_, "window-state-event", G_CALLBACK(on_state), w.get());
  // The user's own presses, as the window system delivers them to the view.
  g_signal_connect(w->view_, "button-press-event", G_CALLBACK(on_press), w.get());
  g_signal_connect(w->view_, "key-press-event", G_CALLBACK(on_press), w.get());
  g_signal_connect(w->view_, "touch-event", G_CALLBACK(on_press), w.get());
  // A held key's repeats are no presses of their own (user_gesture.h).
  g_signal_connect(w->view_, "key-release-event", G_CALLBACK(on_key_release), w.get());
  g_signal_connect(w->view_, "focus-out-event", G_CALLBACK(on_focus_out), w.get());
  g_signal_connect_after(w->window_, "realize", G_CALLBACK(on_realize), w.get());
  g_signal_connect(w->window_, "unrealize", G_CALLBACK(on_unrealize), w.get());
  if (s.maximized) gtk_window_maximize(w->window_);
  if (s.fullscreen) gtk_window_fullscreen(w->window_);
  return w;
}

WebWindow::~WebWindow() {
  if (watched_) gdk_window_remove_filter(watched_, watch_x11, this);
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  if (!lost_) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    return;
  }
  // Taking down a window whose X window is gone asks the X server about
  // that window: the errors it answers are expected and ignored.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  gdk_x11_display_error_trap_push(display);
  gtk_widget_destroy(GTK_WIDGET(window_));
  gdk_x11_display_error_trap_pop_ignored(display);
}

gboolean WebWindow::on_press(GtkWidget*, GdkEvent* event, gpointer self) {
  // A modifier key alone asks for nothing; a touch counts where it begins.
  if (event->type == GDK_KEY_PRESS && event->key.is_modifier) return FALSE;
  if (event->type == GDK_TOUCH_UPDATE || event->type == GDK_TOUCH_END || event->type == GDK_TOUCH_CANCEL) return FALSE;
  auto& gesture = static_cast<WebWindow*>(self)->gesture_;
  if (event->type == GDK_KEY_PRESS)
    gesture.note_key(event->key.hardware_keycode, UserGesture::Clock::now());
  else
    gesture.note(UserGesture::Clock::now());
  return FALSE;
}

gboolean WebWindow::on_key_release(GtkWidget*, GdkEvent* event, gpointer self) {
  static_cast<WebWindow*>(self)->gesture_.key_released(event->key.hardware_keycode);
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WebWindow*>(self)->gesture_.forget_keys();
  return FALSE;
}

bool WebWindow::take_user_gesture() { return gesture_.take(UserGesture::Clock::now()); }

void WebWindow::on_realize(GtkWidget* widget, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  GdkWindow* g = gtk_widget_get_window(widget);
  if (!g || !GDK_IS_X11_WINDOW(g) || w->watched_) return;
  w->watched_ = g;
  gdk_window_add_filter(g, watch_x11, w);
}

void WebWindow::on_unrealize(GtkWidget*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (!w->watched_) return;
  gdk_window_remove_filter(w->watched_, watch_x11, w);
  w->watched_ = nullptr;
}

namespace {

// Whether the X window still exists (one round trip).
bool x11_window_exists(GdkWindow* window) {
  GdkDisplay* display = gdk_window_get_display(window);
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes;
  Status found = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), &attributes);
  return gdk_x11_display_error_trap_pop(display) == 0 && found != 0;
}

}  // namespace

// The X events of the toplevel, before GDK reads them. When another client
// destroys the window, the server sends UnmapNotify (a mapped window) and
// then DestroyNotify: GDK and GTK (and the web view, which asks the server
// about the window on the state change) would then act on a window that is
// no more, which the server answers with errors that end the program. So
// the loss is seen here first and no event of that window goes on.
GdkFilterReturn WebWindow::watch_x11(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (w->lost_) return GDK_FILTER_REMOVE;
  const auto* e = static_cast<const XEvent*>(xevent);
  const Window xid = GDK_WINDOW_XID(w->watched_);
  const bool destroyed = e->type == DestroyNotify && e->xdestroywindow.window == xid;
  // An unmap of our own (hiding) leaves the window there.
  const bool unmapped_gone = e->type == UnmapNotify && e->xunmap.window == xid && !x11_window_exists(w->watched_);
  if (!destroyed && !unmapped_gone) return GDK_FILTER_CONTINUE;
  w->mark_lost();
  return GDK_FILTER_REMOVE;
}

void WebWindow::mark_lost() {
  lost_ = true;
  if (on_lost_) on_lost_(*this);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  WindowEvent ev{WindowEvent::Kind::CloseRequested};
  if (w->on_event_) w->on_event_(*w, ev);
  return ev.prevent_close ? TRUE : FALSE;
}

gboolean WebWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<WebWindow*>(self)->state_ = event->new_window_state;
  return FALSE;
}

void WebWindow::load(const std::string& uri) { webkit_web_view_load_uri(view_, uri.c_str()); }

void WebWindow::show() {
  if (!lost_) gtk_widget_show(GTK_WIDGET(window_));
}
void WebWindow::hide() {
  if (!lost_) gtk_widget_hide(GTK_WIDGET(window_));
}
void WebWindow::unminimize() {
  if (!lost_) gtk_window_deiconify(window_);
}
void WebWindow::focus() {
  if (!lost_) gtk_window_present(window_);
}

void WebWindow::start_dragging() {
  if (lost_) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, gtk_get_current_event_time());
}

void WebWindow::toggle_maximize() {
  if (lost_) return;
  if (is_maximized())
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
}

bool WebWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
namespace {

// True when the X server's keyboard focus is on `self` or inside it. GTK's own
// view of the focus turns false while any client holds a keyboard grab, which
// is the case exactly while a global shortcut's key is down.
bool x11_focus_within(GdkWindow* self) {
  GdkDisplay* display = gdk_window_get_display(self);
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  const Window target = GDK_WINDOW_XID(self);
  gdk_x11_display_error_trap_push(display);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  bool found = false;
  // The focus may be on a child (GTK gives it to a helper window of the toplevel).
  for (int depth = 0; depth < 64 && focus != None && focus != PointerRoot; ++depth) {
    if (focus == target) {
      found = true;
      break;
    }
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, focus, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root) break;
    focus = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return found;
}

}  // namespace

bool WebWindow::is_focused() const {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window_));
  if (lost_ || !g || !gtk_widget_get_visible(GTK_WIDGET(window_))) return false;
  if (GDK_IS_X11_WINDOW(g)) return x11_focus_within(g);
  return gtk_window_is_active(window_);
}
bool WebWindow::is_maximized() const { return gtk_window_is_maximized(window_); }
bool WebWindow::is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool WebWindow::is_fullscreen() const { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }

void WebWindow::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebWindow::evaluate_script(const std::string& script, std::function<void()> done) {
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
        // The result and any error are of no interest: dropped at once.
        GErrorOut error;
        auto value = GObjectPtr<JSCValue>::adopt(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
        (*done)();
      },
      new std::function<void()>(std::move(done)));
}

std::string WebWindow::uri() const {
  const char* u = webkit_web_view_get_uri(view_);
  return u ? u : "";
}

}  // namespace ovrix
