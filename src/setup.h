// Start-up wiring: the platform services in their fixed order and the setup
// hook that runs once the window "main" exists.
#pragma once

#include "platform/core/result.h"
#include "platform/core/shell.h"

namespace ovrix {

// Registers the services in order: single instance, key-value store,
// window-state store, launch at login, global shortcut, update service,
// process service, URL opener, dialogs, file access, clipboard, notifications.
void register_services(ShellBuilder& builder);

// Creates the tray, registers the shared state, installs the page-event
// listeners, starts the update thread and registers the global shortcut.
Result<void> setup_app(App& app);

}  // namespace ovrix
