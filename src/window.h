// The main window's behaviour: closing hides it, every way of calling it
// back goes through show_main_window.
#pragma once

#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/window/web_window.h"

namespace ovrix {

// Show, unminimize and focus the window "main", in this order; any thread.
void show_main_window(const App& app);
// Window-event handler: a close request is refused and the window hidden.
void hide_on_close(WebWindow& window, WindowEvent& event);
// Callback of the single-instance service: raises the window.
void on_second_instance(const App& app, const std::vector<std::string>& args, const std::string& cwd);
// The global menu-event handler: does nothing.
void ignore_menu_event(App& app, const MenuEvent& event);

}  // namespace ovrix
