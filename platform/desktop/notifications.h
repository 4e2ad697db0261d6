// Desktop notifications over the desktop's notification service
// (org.freedesktop.Notifications on the session bus, through GDBus). The
// permission is granted while that service can be reached.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/service.h"

namespace ovrix {

// The body as sent: escaped when the server reads markup in bodies, so text
// from outside ("<b>", "&") is always shown as written.
std::string notification_body(std::string_view text, bool server_reads_markup);

class NotificationService : public Service {
 public:
  const char* name() const override { return "notification"; }
  Result<void> start(App& app) override;
};

}  // namespace ovrix
