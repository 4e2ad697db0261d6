// A platform service: registered on the shell builder and started, in
// registration order, while the shell is built.
#pragma once

#include <string>

#include "platform/core/result.h"

namespace ovrix {

class App;
class WebWindow;

class Service {
 public:
  virtual ~Service() = default;
  virtual const char* name() const = 0;
  // Called on the GUI thread while the shell is built.
  virtual Result<void> start(App& app) {
    (void)app;
    return Ok();
  }
  // A window was created (before the setup hook runs).
  virtual void window_created(App& app, WebWindow& window) {
    (void)app;
    (void)window;
  }
  // The event loop is about to end (exit or restart).
  virtual void exiting(App& app) { (void)app; }
};

}  // namespace ovrix
