// The app handle: a cheap-to-copy handle to the running program, given to
// every hook, handler and thread. It reaches the windows, the state registry,
// the event bus and the command registry, posts work to the GUI thread, and
// ends the program with a status or restarts it.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "capabilities/app_config.h"
#include "platform/bridge/event_bus.h"
#include "platform/core/state_registry.h"

namespace ovrix {

class WebWindow;
class CommandRegistry;
struct AppCore;

struct MenuEvent {
  std::string id;
};

class App {
 public:
  explicit App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  const AppContext& context() const;
  StateRegistry& state() const;
  EventBus& events() const;
  CommandRegistry& commands() const;

  bool on_gui_thread() const;
  // Runs fn on the GUI thread: at once when called there, else soon, in posting order.
  void post(std::function<void()> fn) const;
  // Runs fn on the GUI thread and waits for it (inline when already there).
  template <class F>
  auto run_on_gui(F fn) const -> decltype(fn()) {
    using R = decltype(fn());
    if (on_gui_thread()) return fn();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto result = task->get_future();
    post([task] { (*task)(); });
    return result.get();
  }

  // The window with that label; GUI thread only; nullptr when absent.
  WebWindow* window(std::string_view label) const;
  // Runs fn with the window on the GUI thread; nothing when it is absent.
  void with_window(std::string label, std::function<void(WebWindow&)> fn) const;

  // Delivers a menu choice to the global menu handler and then to `handler`.
  void dispatch_menu_event(const MenuEvent& event, const std::function<void(const MenuEvent&)>& handler) const;

  // Ends the event loop; the process then exits with `status` after the
  // services have saved their state. False when the request cannot be delivered.
  bool exit(int status) const;
  // Runs fn on the GUI thread when the loop ends (exit or restart), after the
  // services' exiting hooks: for what a part made for this run only and
  // removes at its end. GUI thread.
  void at_exit(std::function<void()> fn) const;
  // Like exit, then starts the same executable again with the same arguments.
  bool restart() const;

 private:
  std::shared_ptr<AppCore> core_;
};

}  // namespace ovrix
