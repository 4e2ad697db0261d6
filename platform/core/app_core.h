// The state behind the app handle. Private to the platform layer.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/color_scheme.h"
#include "platform/commands.h"
#include "platform/gobject_ptr.h"
#include "platform/service.h"
#include "platform/shell.h"
#include "platform/web_window.h"

namespace ovrix {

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
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows;
  MenuEventHandler menu_handler;
  SetupHook setup;
  WindowEventHandler window_handler;
  std::atomic<bool> loop_running{false};
  std::atomic<bool> exiting{false};
  int exit_status = 0;
  bool restart = false;
};

}  // namespace ovrix
