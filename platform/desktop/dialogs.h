// The dialog service: native open and save file dialogs (GtkFileChooserNative,
// so a desktop portal is used where there is one), message boxes, and the
// page's alert() and confirm() shown as native message dialogs.
#pragma once

#include "platform/core/service.h"

namespace ovrix {

class DialogService : public Service {
 public:
  const char* name() const override { return "dialog"; }
  Result<void> start(App& app) override;
  // Takes over the window's script dialogs (alert and confirm).
  void window_created(App& app, WebWindow& window) override;
};

}  // namespace ovrix
