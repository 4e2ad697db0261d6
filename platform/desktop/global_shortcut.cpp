/*
 * Chooses a shortcut backend when the service starts, from the kind of display, and puts it in the
 * app's state. Later registrations look it up there and are carried to the GUI thread, where the
 * backend is used. The lambdas capture by reference because the caller waits for their result.
 */
#include "platform/desktop/global_shortcut.h"

#include <gdk/gdkx.h>

#include "platform/core/gobject_ptr.h"

namespace ovrix {

Result<void> GlobalShortcuts::register_shortcut(const App& app, const Accelerator& accelerator,
                                                ShortcutHandler handler) {
  return app.run_on_gui([&]() -> Result<void> {
    if (!backend_) return Error{"no global shortcuts on this display"};
    return backend_->grab(accelerator, std::move(handler));
  });
}

Result<void> GlobalShortcuts::unregister_all(const App& app) {
  return app.run_on_gui([&]() -> Result<void> {
    if (backend_) backend_->ungrab_all();
    return Ok();
  });
}

Result<void> GlobalShortcutService::start(App& app) {
  std::unique_ptr<ShortcutBackend> backend;
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) {
    backend = make_x11_shortcuts(display);
  } else {
    // Wayland and others: the desktop portal, when there is a session bus.
    GErrorOut error;
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (bus) backend = make_portal_shortcuts(bus.get(), app.context().config.product_name);
  }
  // Stored even with a null backend, so start succeeds and register_shortcut reports the error
  // later.
  app.state().manage(std::make_shared<GlobalShortcuts>(std::move(backend)));
  return Ok();
}

}  // namespace ovrix
