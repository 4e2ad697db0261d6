// The clipboard service: the page may write text (nothing else, and never read).
#pragma once

#include "platform/core/service.h"

namespace ovrix {

class ClipboardService : public Service {
 public:
  const char* name() const override { return "clipboard"; }
  Result<void> start(App& app) override;
};

}  // namespace ovrix
