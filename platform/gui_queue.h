// Hands work to the GUI thread (the owner of the default main context).
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <functional>

namespace ovrix {

// Runs fn on the GUI thread later, after the work queued before it; also when
// called on the GUI thread itself, so callers never re-enter GTK.
inline void queue_on_gui(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Runs fn on the GUI thread: at once when called there, else queued.
inline void invoke_on_gui(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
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
