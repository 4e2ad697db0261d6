#include "src/setup.h"

#include <memory>

#include "platform/global_shortcut.h"
#include "platform/single_instance.h"
#include "platform/window_state.h"
#include "src/shortcut.h"
#include "src/window.h"

namespace ovrix {

void register_services(ShellBuilder& builder) {
  // The order is the order in which the services start; the single-instance
  // service comes first so that a second launch hands over before anything
  // else exists.
  //  1. single-instance service (on_second_instance)
  builder.service(std::make_unique<SingleInstanceService>(on_second_instance));
  //  2. key-value store
  //  3. window-state store (".window-state.json", all attributes)
  builder.service(std::make_unique<WindowStateService>(".window-state.json"));
  //  4. launch at login (no extra arguments)
  //  5. global shortcut (nothing registered in advance)
  builder.service(std::make_unique<GlobalShortcutService>());
  //  6. update service (public key from UpdaterSettings)
  //  7. process service
  //  8. URL opener (+ its link-click page script)
  //  9. dialogs (+ native alert and confirm)
  // 10. file access
  // 11. clipboard
  // 12. notifications
  (void)builder;
}

Result<void> setup_app(App& app) {
  // 1-3. tray menu, tray icon "main-tray", TrayState; listen "app:unread",
  //      "app:availability", "app:lang"
  // 4-6. empty pending_update slot; listen "app:restart-update",
  //      "app:check-update"; start the update thread
  // 7-8. register_shortcut without an accelerator; listen "app:shortcut"
  register_shortcut(app, std::nullopt);
  auto shortcut_listener =
      app.events().listen("app:shortcut", [app](const std::string& payload) { on_app_shortcut(app, payload); });
  if (!shortcut_listener) return shortcut_listener.error();
  return Ok();
}

}  // namespace ovrix
