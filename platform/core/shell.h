// Builds the shell: the GUI, the web context, the core services and the
// registered services, then runs the event loop.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "capabilities/app_config.h"
#include "platform/core/app.h"
#include "platform/core/result.h"
#include "platform/core/service.h"
#include "platform/window/web_window.h"

namespace ovrix {

using MenuEventHandler = std::function<void(App&, const MenuEvent&)>;
using SetupHook = std::function<Result<void>(App&)>;
using WindowEventHandler = std::function<void(WebWindow&, WindowEvent&)>;

class Shell {
 public:
  App app() const { return App(core_); }
  // Creates the configured windows, calls the setup hook and runs the loop
  // until an exit is requested; never returns.
  [[noreturn]] void run();

 private:
  friend class ShellBuilder;
  explicit Shell(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
  std::shared_ptr<AppCore> core_;
};

// Test executables only: whether the tests ask for the automation mode
// (OVRIX_TEST_AUTOMATION=1), for ShellBuilder::test_automation. Inline, so
// nothing of it is in an executable that does not call it.
inline bool test_automation_requested() {
  const char* value = std::getenv("OVRIX_TEST_AUTOMATION");
  return value && std::string_view(value) == "1";
}

class ShellBuilder {
 public:
  ShellBuilder& service(std::unique_ptr<Service> service);
  ShellBuilder& on_menu_event(MenuEventHandler handler);
  ShellBuilder& setup(SetupHook hook);
  ShellBuilder& on_window_event(WindowEventHandler handler);
  // Test executables only: WebDriver may drive the window "main", and the
  // web inspector's variables that WebDriver starts it with are kept. Off
  // (the product): no automation, and every WEBKIT_INSPECTOR* variable is
  // removed from the environment before the web context exists, so that no
  // inspector server is opened whatever the program was started with.
  ShellBuilder& test_automation(bool on);
  // Starts GTK and the services in registration order.
  Result<Shell> build(AppContext context);

 private:
  std::vector<std::unique_ptr<Service>> services_;
  MenuEventHandler menu_handler_;
  SetupHook setup_;
  WindowEventHandler window_handler_;
  bool test_automation_ = false;
};

}  // namespace ovrix
