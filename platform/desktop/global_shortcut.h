// The global-shortcut service: system-wide key combinations that reach the
// program whichever window has the keyboard. On X11 it grabs the keys on the
// root window; on Wayland it asks the desktop's GlobalShortcuts portal; with
// neither, registrations fail and the program runs without one.
//
// The service starts with no shortcuts. The program reaches it through the
// state registry: app.state().get<GlobalShortcuts>().
#pragma once

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <functional>
#include <memory>

#include "platform/core/app.h"
#include "platform/core/result.h"
#include "platform/core/service.h"
#include "platform/desktop/accelerator.h"

namespace ovrix {

enum class ShortcutState { Pressed, Released };
using ShortcutHandler = std::function<void(const Accelerator& shortcut, ShortcutState state)>;

// How one kind of display server provides global shortcuts. GUI thread only.
class ShortcutBackend {
 public:
  virtual ~ShortcutBackend() = default;
  // Registers the combination; the handler runs on the GUI thread for each
  // press and release. A key held down reports one press, however long it is held.
  virtual Result<void> grab(const Accelerator& accelerator, ShortcutHandler handler) = 0;
  virtual void ungrab_all() = 0;
};

class GlobalShortcuts {
 public:
  explicit GlobalShortcuts(std::unique_ptr<ShortcutBackend> backend) : backend_(std::move(backend)) {}

  // Both run on the GUI thread (directly when the caller is on it) and the
  // caller waits for the outcome. A combination held by another program is
  // an error and leaves the program without that shortcut.
  Result<void> register_shortcut(const App& app, const Accelerator& accelerator, ShortcutHandler handler);
  Result<void> unregister_all(const App& app);

 private:
  std::unique_ptr<ShortcutBackend> backend_;  // touched on the GUI thread only
};

class GlobalShortcutService : public Service {
 public:
  const char* name() const override { return "global-shortcut"; }
  Result<void> start(App& app) override;
};

// The backends, for the service and for tests that drive one directly.
// X11: passive grabs on the root window of the display.
std::unique_ptr<ShortcutBackend> make_x11_shortcuts(GdkDisplay* display);
// The portal on the session bus; `description` is shown by the desktop.
std::unique_ptr<ShortcutBackend> make_portal_shortcuts(GDBusConnection* bus, std::string description);

}  // namespace ovrix
