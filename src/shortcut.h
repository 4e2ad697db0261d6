// The program's one global shortcut: it toggles the window "main". It is
// registered at start-up from "settings.json" (else the default) and again
// whenever the page announces a newly recorded one with "app:shortcut".
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/app.h"
#include "platform/desktop/accelerator.h"
#include "platform/desktop/global_shortcut.h"

namespace ovrix {

inline constexpr std::string_view default_shortcut = "CmdOrCtrl+Shift+K";

// The combination to register: the given text when it parses; with no given
// text the stored one (the member "shortcut" when it is a JSON string) when it
// parses; else default_shortcut, whose failure to parse is fatal.
Accelerator choose_shortcut(const std::optional<std::string>& given, const std::optional<nlohmann::json>& stored);

// Unregisters the program's shortcuts and registers the chosen one with
// toggle_main_window. Any thread; the caller waits. A refused registration
// leaves the program without a shortcut, silently.
void register_shortcut(const App& app, std::optional<std::string> accelerator);

// The shortcut's handler: on a press, hides the window "main" when it is
// visible and has the focus, else shows it (show_main_window).
void toggle_main_window(const App& app, const Accelerator& shortcut, ShortcutState state);

// Listener of "app:shortcut": the payload's text, or the stored/default
// shortcut when the text is empty.
void on_app_shortcut(const App& app, const std::string& payload);

}  // namespace ovrix
