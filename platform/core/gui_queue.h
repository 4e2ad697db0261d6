// Hands work to the GUI thread (the owner of the default main context).
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <functional>

namespace ovrix {

namespace gui_detail {
// A heap std::function as a one-shot GLib source's callback and its data.
inline gboolean run_once(gpointer p) {
  (*static_cast<std::function<void()>*>(p))();
  return G_SOURCE_REMOVE;
}
inline void drop(gpointer p) { delete static_cast<std::function<void()>*>(p); }
inline gpointer hold(std::function<void()> fn) { return new std::function<void()>(std::move(fn)); }
}  // namespace gui_detail

// Runs fn on the GUI thread later, after the work queued before it; also when
// called on the GUI thread itself, so callers never re-enter GTK. With
// G_PRIORITY_HIGH it runs before the loop's other work (drawing included).
inline void queue_on_gui(std::function<void()> fn, gint priority = G_PRIORITY_DEFAULT) {
  g_idle_add_full(priority, gui_detail::run_once, gui_detail::hold(std::move(fn)), gui_detail::drop);
}

// Runs fn on the GUI thread once `ms` milliseconds have passed.
inline void queue_on_gui_after(guint ms, std::function<void()> fn) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, ms, gui_detail::run_once, gui_detail::hold(std::move(fn)), gui_detail::drop);
}

// Runs fn on the GUI thread: at once when called there, else queued.
inline void invoke_on_gui(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, gui_detail::run_once, gui_detail::hold(std::move(fn)),
                             gui_detail::drop);
}

// True on the thread that runs the event loop.
inline bool on_gui_context() { return g_main_context_is_owner(g_main_context_default()); }

// Drops a GObject reference on the GUI thread: at once when already there.
inline void unref_on_gui(gpointer object) {
  if (!object) return;
  if (on_gui_context())
    g_object_unref(object);
  else
    g_idle_add(
        [](gpointer p) -> gboolean {
          g_object_unref(p);
          return G_SOURCE_REMOVE;
        },
        object);
}

}  // namespace ovrix
