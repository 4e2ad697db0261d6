// A shell for the bridge's integration tests: the program's own services
// (register_services) around the small fixture console, with native listeners
// that let the test page reach the native side through the event bus.
//   "test:echo"          -> "test:echoed" to "main", payload: the JSON text the
//                           native listener received, as a JSON string
//   "test:settings-get"  (a key) -> "test:settings-value" to "main":
//                           {"key", "exists", "value"} as the shell's settings_store sees it
//   "test:settings-set"  ({"key", "value"}) -> set in the shell's settings_store
// OVRIX_TEST_FRAME_SRC adds a frame source to the policy, so the test can
// embed a page of another origin.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "capabilities/app_config.h"
#include "platform/core/fatal.h"
#include "platform/core/shell.h"
#include "src/settings.h"
#include "src/setup.h"
#include "src/window.h"

const ovrix::EmbeddedAssets& fixture_assets();

namespace {

using json = nlohmann::json;

ovrix::Result<void> setup_test_listeners(ovrix::App& app) {
  auto& bus = app.events();
  auto echo = bus.listen("test:echo", [app](const std::string& payload) {
    (void)app.events().emit_to("main", "test:echoed", json(payload).dump());
  });
  auto get = bus.listen("test:settings-get", [app](const std::string& payload) {
    std::string key = json::parse(payload).get<std::string>();
    json answer{{"key", key}, {"exists", false}};
    if (auto store = ovrix::settings_store(app)) {
      if (auto value = (*store)->get(key)) answer = {{"key", key}, {"exists", true}, {"value", *value}};
    }
    (void)app.events().emit_to("main", "test:settings-value", answer.dump());
  });
  auto set = bus.listen("test:settings-set", [app](const std::string& payload) {
    json j = json::parse(payload);
    if (auto store = ovrix::settings_store(app)) (*store)->set(j.at("key").get<std::string>(), j.at("value"));
  });
  if (!echo || !get || !set) return ovrix::Error{"cannot listen"};
  return ovrix::Ok();
}

}  // namespace

int main() {
  ovrix::ShellBuilder builder;
  ovrix::register_services(builder);
  builder.setup(setup_test_listeners).on_window_event(ovrix::hide_on_close);
  builder.test_automation(ovrix::test_automation_requested());
  ovrix::AppContext context = ovrix::build_app_context(fixture_assets());
  if (const char* frames = std::getenv("OVRIX_TEST_FRAME_SRC"))
    context.config.csp += std::string("; frame-src ") + frames;
  auto shell = builder.build(std::move(context));
  if (!shell) ovrix::fatal("error while building the test shell", shell.error().message);
  shell->run();
}
