#include "src/setup.h"

#include <memory>

#include "platform/updater.h"
#include "src/tray.h"
#include "src/update.h"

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
  builder.service(std::make_unique<UpdateService>());
  //  7. process service
  //  8. URL opener (+ its link-click page script)
  //  9. dialogs (+ native alert and confirm)
  // 10. file access
  // 11. clipboard
  // 12. notifications
}

Result<void> setup_app(App& app) {
  // 1-2. tray menu, tray icon "main-tray", TrayState
  if (auto tray = create_tray(app); !tray) return tray;
  // 3. listen "app:unread", "app:availability", "app:lang"
  if (auto listening = listen_tray_events(app); !listening) return listening;
  // 4. the empty pending_update slot (an earlier one would be kept)
  app.state().manage(std::make_shared<PendingUpdateSlot>());
  // 5. the update listeners, each with its own copy of the app handle
  auto restart =
      app.events().listen("app:restart-update", [app](const std::string& p) { on_app_restart_update(app, p); });
  if (!restart) return restart.error();
  auto check = app.events().listen("app:check-update", [app](const std::string& p) { on_app_check_update(app, p); });
  if (!check) return check.error();
  // 6. update_thread, detached
  start_update_thread(app);
  // 7-8. register_shortcut without an accelerator; listen "app:shortcut"
  return Ok();
}

}  // namespace ovrix
