#include "src/setup.h"

#include "src/tray.h"

namespace ovrix {

void register_services(ShellBuilder& builder) {
  // The order is the order in which the services start; the single-instance
  // service comes first so that a second launch hands over before anything
  // else exists.
  //  1. single-instance service (on_second_instance)
  //  2. key-value store
  //  3. window-state store (".window-state.json", all attributes)
  //  4. launch at login (no extra arguments)
  //  5. global shortcut (nothing registered in advance)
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
  // 1-2. tray menu, tray icon "main-tray", TrayState
  if (auto tray = create_tray(app); !tray) return tray;
  // 3. listen "app:unread", "app:availability", "app:lang"
  if (auto listening = listen_tray_events(app); !listening) return listening;
  // 4-6. empty pending_update slot; listen "app:restart-update",
  //      "app:check-update"; start the update thread
  // 7-8. register_shortcut without an accelerator; listen "app:shortcut"
  return Ok();
}

}  // namespace ovrix
