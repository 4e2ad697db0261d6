// The URL opener: opens an address in the user's default application for its
// scheme. The page's calls are limited by their command scope (http and https
// only) and by the user: each needs a press (button or key) in the calling
// window's web view shortly before, and uses it up (WebWindow::take_user_gesture);
// without one the call fails with "no user gesture: <url>". Its link-click
// page script sends the user's new-window link clicks here.
#pragma once

#include "platform/core/service.h"

namespace ovrix {

class UrlOpenerService : public Service {
 public:
  const char* name() const override { return "opener"; }
  Result<void> start(App& app) override;
};

}  // namespace ovrix
