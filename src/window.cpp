/*
 * Turns a window's close request into a hide, so that show_main_window can later raise the same
 * window.
 */
#include "src/window.h"

namespace ovrix {

void show_main_window(const App& app) {
  app.with_window("main", [](WebWindow& w) {
    w.show();
    w.unminimize();
    w.focus();
  });
}

void hide_on_close(WebWindow& window, WindowEvent& event) {
  // Other window events pass through with prevent_close left as it was.
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  event.prevent_close = true;
  window.hide();
}

void on_second_instance(const App& app, const std::vector<std::string>& /*args*/, const std::string& /*cwd*/) {
  show_main_window(app);
}

void ignore_menu_event(App& /*app*/, const MenuEvent& /*event*/) {}

}  // namespace ovrix
