// The state behind the app handle. Private to the platform layer.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/bridge/commands.h"
#include "platform/core/app.h"
#include "platform/core/gobject_ptr.h"
#include "platform/core/service.h"
#include "platform/core/shell.h"
#include "platform/window/color_scheme.h"
#include "platform/window/web_window.h"

namespace ovrix {

// Holds the state of one run, shared by the copies of the app handle through their shared_ptr.
// Members are destroyed in reverse order of declaration: windows go first, then the color scheme
// follower and the services, and only later the web context, commands, event bus and state, so
// moving a member changes that order.
struct AppCore {
  AppContext context;
  StateRegistry state;
  EventBus events;
  CommandRegistry commands;
  std::thread::id gui_thread;
  GObjectPtr<WebKitWebContext> web_context;
  GObjectPtr<WebKitUserContentManager> user_content;
  bool automation = false;
  std::string csp;
  std::vector<std::unique_ptr<Service>> services;
  std::unique_ptr<ColorSchemeFollower> color_scheme;
  // std::less<> allows a lookup by string_view without building a string.
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows;
  MenuEventHandler menu_handler;
  SetupHook setup;
  WindowEventHandler window_handler;
  std::vector<std::function<void()>> exit_hooks;  // GUI thread
  std::atomic<bool> loop_running{false};
  std::atomic<bool> exiting{false};
  int exit_status = 0;
  bool restart = false;
};

}  // namespace ovrix
