#include "src/shortcut.h"

#include <atomic>

#include "platform/core/background.h"
#include "platform/core/fatal.h"
#include "src/payload.h"
#include "src/settings.h"
#include "src/window.h"

namespace ovrix {

Accelerator choose_shortcut(const std::optional<std::string>& given, const std::optional<nlohmann::json>& stored) {
  std::optional<std::string> text = given;
  if (!text && stored && stored->is_string()) text = stored->get<std::string>();
  if (text) {
    auto parsed = parse_accelerator(*text);
    if (parsed) return std::move(parsed.value());
  }
  auto fallback = parse_accelerator(default_shortcut);
  if (!fallback) fatal("默认快捷键必须合法", fallback.error().message);
  return std::move(fallback.value());
}

namespace {

// Each call takes the next number; a registration whose call is no longer
// the latest gives way to the later one.
std::atomic<uint64_t> latest_call{0};

void apply_shortcut(const App& app, const std::shared_ptr<GlobalShortcuts>& shortcuts, uint64_t call,
                    const std::optional<std::string>& accelerator, const std::optional<nlohmann::json>& stored) {
  if (call != latest_call.load()) return;
  (void)shortcuts->unregister_all(app);
  Accelerator chosen = choose_shortcut(accelerator, stored);
  App handle = app;
  (void)shortcuts->register_shortcut(
      app, chosen, [handle](const Accelerator& a, ShortcutState s) { toggle_main_window(handle, a, s); });
}

}  // namespace

void register_shortcut(const App& app, std::optional<std::string> accelerator) {
  auto shortcuts = app.state().get<GlobalShortcuts>();
  if (!shortcuts) return;
  uint64_t call = ++latest_call;
  // The stored shortcut is looked up only when none is given.
  std::shared_ptr<KvStore> store;
  if (!accelerator) {
    if (auto found = settings_store(app)) store = *found;
  }
  if (store && !store->ready()) {
    // A large settings file is still being read: the stored shortcut is
    // waited for on the background worker, never on the GUI thread.
    run_in_background([app, shortcuts, call, store] {
      std::optional<nlohmann::json> stored = store->get("shortcut");
      app.post([app, shortcuts, call, stored] { apply_shortcut(app, shortcuts, call, std::nullopt, stored); });
    });
    return;
  }
  // Unregistering and registering happen in one task on the GUI thread, so
  // that two calls close together never interleave their steps.
  app.run_on_gui([&] {
    std::optional<nlohmann::json> stored;
    if (store) stored = store->get("shortcut");
    apply_shortcut(app, shortcuts, call, accelerator, stored);
  });
}

void toggle_main_window(const App& app, const Accelerator& /*shortcut*/, ShortcutState state) {
  if (state != ShortcutState::Pressed) return;
  App handle = app;
  app.with_window("main", [handle](WebWindow& w) {
    if (w.is_visible() && w.is_focused())
      w.hide();
    else
      show_main_window(handle);
  });
}

void on_app_shortcut(const App& app, const std::string& payload) {
  std::string text = read_text_payload(payload);
  register_shortcut(app, text.empty() ? std::nullopt : std::optional<std::string>(std::move(text)));
}

}  // namespace ovrix
