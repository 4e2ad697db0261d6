#include "src/setup.h"

#include <memory>

#include "platform/bridge/process_service.h"
#include "platform/desktop/autostart.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/global_shortcut.h"
#include "platform/desktop/notifications.h"
#include "platform/desktop/url_opener.h"
#include "platform/store/file_access.h"
#include "platform/store/kv_store_service.h"
#include "platform/update/updater.h"
#include "platform/window/single_instance.h"
#include "platform/window/window_state.h"
#include "src/shortcut.h"
#include "src/tray.h"
#include "src/update.h"
#include "src/window.h"

namespace ovrix {

void register_services(ShellBuilder& builder) {
  // The order is the order in which the services start; the single-instance
  // service comes first so that a second launch hands over before anything
  // else exists.
  //  1. single-instance service (on_second_instance)
  builder.service(std::make_unique<SingleInstanceService>(on_second_instance));
  //  2. key-value store
  builder.service(std::make_unique<KvStoreService>());
  //  3. window-state store (".window-state.json", all attributes)
  builder.service(std::make_unique<WindowStateService>(".window-state.json"));
  //  4. launch at login (no extra arguments)
  builder.service(std::make_unique<AutostartService>());
  //  5. global shortcut (nothing registered in advance)
  builder.service(std::make_unique<GlobalShortcutService>());
  //  6. update service (public key from UpdaterSettings)
  builder.service(std::make_unique<UpdateService>());
  //  7. process service
  builder.service(std::make_unique<ProcessService>());
  //  8. URL opener (+ its link-click page script)
  builder.service(std::make_unique<UrlOpenerService>());
  //  9. dialogs (+ native alert and confirm)
  builder.service(std::make_unique<DialogService>());
  // 10. file access
  builder.service(std::make_unique<FileService>());
  // 11. clipboard
  builder.service(std::make_unique<ClipboardService>());
  // 12. notifications
  builder.service(std::make_unique<NotificationService>());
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
  register_shortcut(app, std::nullopt);
  auto shortcut_listener =
      app.events().listen("app:shortcut", [app](const std::string& payload) { on_app_shortcut(app, payload); });
  if (!shortcut_listener) return shortcut_listener.error();
  return Ok();
}

}  // namespace ovrix
