// Global shortcuts on X11: a passive grab of the key on the root window for
// every combination of the lock modifiers (Caps Lock, Num Lock), so that the
// shortcut works whichever of them is on. The key events arrive through a GDK
// filter on the root window, on the GUI thread.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <string>
#include <vector>

#include "platform/desktop/global_shortcut.h"

namespace ovrix {

namespace {

constexpr unsigned kRelevantMods = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned x_modifiers(unsigned bits) {
  unsigned m = 0;
  if (bits & kModShift) m |= ShiftMask;
  if (bits & kModCtrl) m |= ControlMask;
  if (bits & kModAlt) m |= Mod1Mask;
  if (bits & kModSuper) m |= Mod4Mask;
  return m;
}

// The modifier bit that Num Lock sets on this display (usually Mod2).
unsigned num_lock_mask(Display* dpy) {
  KeyCode num_lock = XKeysymToKeycode(dpy, XK_Num_Lock);
  if (num_lock == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(dpy);
  if (!map) return 0;
  unsigned mask = 0;
  for (int mod = 0; mod < 8 && !mask; ++mod)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[mod * map->max_keypermod + k] == num_lock) {
        mask = 1u << mod;
        break;
      }
  XFreeModifiermap(map);
  return mask;
}

// The press is the user's interaction with this program: its time goes to
// the program's windows, so that a window manager that prevents focus
// stealing lets the window that the shortcut raises take the focus.
void note_user_time(GdkDisplay* display, Time time) {
  GList* toplevels = gdk_screen_get_toplevel_windows(gdk_display_get_default_screen(display));
  for (GList* l = toplevels; l; l = l->next)
    if (GDK_IS_X11_WINDOW(l->data) && gdk_window_get_window_type(GDK_WINDOW(l->data)) == GDK_WINDOW_TOPLEVEL)
      gdk_x11_window_set_user_time(GDK_WINDOW(l->data), static_cast<guint32>(time));
  g_list_free(toplevels);
}

class X11Shortcuts : public ShortcutBackend {
 public:
  explicit X11Shortcuts(GdkDisplay* display)
      : display_(display),
        xdpy_(gdk_x11_display_get_xdisplay(display)),
        root_(gdk_screen_get_root_window(gdk_display_get_default_screen(display))),
        xroot_(gdk_x11_window_get_xid(root_)) {
    gdk_window_add_filter(root_, &X11Shortcuts::filter, this);
  }
  ~X11Shortcuts() override {
    ungrab_all();
    gdk_window_remove_filter(root_, &X11Shortcuts::filter, this);
  }

  Result<void> grab(const Accelerator& accelerator, ShortcutHandler handler) override {
    KeyCode keycode = XKeysymToKeycode(xdpy_, accelerator.keysym);
    if (keycode == 0) return Error{"the key " + accelerator.key_name + " is not on the keyboard"};
    unsigned mods = x_modifiers(accelerator.modifiers);
    for (const auto& g : grabs_)
      if (g.keycode == keycode && g.mods == mods) return Error{"the combination is registered already"};

    const unsigned locks = LockMask | num_lock_mask(xdpy_);
    const unsigned variants[] = {0, LockMask, locks & ~LockMask, locks};
    // A grab that another client holds fails with BadAccess, reported
    // asynchronously: trap the errors and wait for the server's answer.
    gdk_x11_display_error_trap_push(display_);
    for (unsigned v : variants) XGrabKey(xdpy_, keycode, mods | v, xroot_, False, GrabModeAsync, GrabModeAsync);
    int error = gdk_x11_display_error_trap_pop(display_);
    if (error != 0) {
      ungrab(keycode, mods);
      if (error == BadAccess) return Error{"the combination is held by another program"};
      return Error{"the X server refused the key grab (error " + std::to_string(error) + ")"};
    }
    grabs_.push_back({accelerator, keycode, mods, std::move(handler), false});
    return Ok();
  }

  void ungrab_all() override {
    for (const auto& g : grabs_) ungrab(g.keycode, g.mods);
    grabs_.clear();
  }

 private:
  struct Grab {
    Accelerator accelerator;
    KeyCode keycode;
    unsigned mods;
    ShortcutHandler handler;
    bool down;
  };

  void ungrab(KeyCode keycode, unsigned mods) {
    const unsigned locks = LockMask | num_lock_mask(xdpy_);
    const unsigned variants[] = {0, LockMask, locks & ~LockMask, locks};
    gdk_x11_display_error_trap_push(display_);
    for (unsigned v : variants) XUngrabKey(xdpy_, keycode, mods | v, xroot_);
    gdk_x11_display_error_trap_pop_ignored(display_);
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11Shortcuts*>(data);
    auto* ev = static_cast<XEvent*>(native);
    if ((ev->type != KeyPress && ev->type != KeyRelease) || ev->xkey.window != self->xroot_) return GDK_FILTER_CONTINUE;
    for (auto& g : self->grabs_) {
      if (g.keycode != ev->xkey.keycode) continue;
      if (ev->type == KeyPress) {
        if ((ev->xkey.state & kRelevantMods) != g.mods) continue;
        // Auto-repeat while the key is held sends more presses: only the first counts.
        if (g.down) return GDK_FILTER_REMOVE;
        g.down = true;
        note_user_time(self->display_, ev->xkey.time);
        auto handler = g.handler;
        auto accelerator = g.accelerator;
        if (handler) handler(accelerator, ShortcutState::Pressed);
      } else {
        // The release ends the grab whatever modifiers are still held.
        if (!g.down) continue;
        g.down = false;
        auto handler = g.handler;
        auto accelerator = g.accelerator;
        if (handler) handler(accelerator, ShortcutState::Released);
      }
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  GdkDisplay* display_;
  Display* xdpy_;
  GdkWindow* root_;
  Window xroot_;
  std::vector<Grab> grabs_;
};

}  // namespace

std::unique_ptr<ShortcutBackend> make_x11_shortcuts(GdkDisplay* display) {
  return std::make_unique<X11Shortcuts>(display);
}

}  // namespace ovrix
