#include "src/setup.h"

#include <memory>

#include "platform/autostart.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/kv_store_service.h"
#include "platform/notifications.h"
#include "platform/process_service.h"
#include "platform/url_opener.h"

namespace ovrix {

void register_services(ShellBuilder& builder) {
  // The order is the order in which the services start; the single-instance
  // service comes first so that a second launch hands over before anything
  // else exists.
  //  1. single-instance service (on_second_instance)
  //  2. key-value store
  builder.service(std::make_unique<KvStoreService>());
  //  3. window-state store (".window-state.json", all attributes)
  //  4. launch at login (no extra arguments)
  builder.service(std::make_unique<AutostartService>());
  //  5. global shortcut (nothing registered in advance)
  //  6. update service (public key from UpdaterSettings)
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
  // 1-3. tray menu, tray icon "main-tray", TrayState; listen "app:unread",
  //      "app:availability", "app:lang"
  // 4-6. empty pending_update slot; listen "app:restart-update",
  //      "app:check-update"; start the update thread
  // 7-8. register_shortcut without an accelerator; listen "app:shortcut"
  (void)app;
  return Ok();
}

}  // namespace ovrix
