// Test-only: lets a page in the test executable `ovrix-desktop-test-hooks`
// emit page events to the shell before the console's own bridge exists:
//   window.webkit.messageHandlers.ovrixTestEmit.postMessage(
//       JSON.stringify({event: "app:unread", payload: 12}))
// The payload value is serialised to JSON text, as the event bus does for the
// page's own emits, and the event is emitted on the GUI thread. Never linked
// into the product executable.
#include <webkit2/webkit2.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/service.h"
#include "platform/shell.h"

namespace ovrix {
namespace {

class EmitHook : public Service {
 public:
  const char* name() const override { return "test emit hook"; }

  Result<void> start(App& app) override {
    app_ = std::make_unique<App>(app);
    g_signal_connect(app.user_content(), "script-message-received::ovrixTestEmit", G_CALLBACK(&EmitHook::on_message),
                     this);
    if (!webkit_user_content_manager_register_script_message_handler(app.user_content(), "ovrixTestEmit"))
      return Error{"cannot register the test emit hook"};
    return Ok();
  }

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    char* text = jsc_value_to_string(value);
    auto message = nlohmann::json::parse(text ? text : "", nullptr, false);
    g_free(text);
    if (!message.is_object() || !message.contains("event") || !message["event"].is_string()) return;
    std::string payload = message.contains("payload") ? message["payload"].dump() : "null";
    (void)static_cast<EmitHook*>(self)->app_->events().emit(message["event"].get<std::string>(), payload);
  }

  std::unique_ptr<App> app_;
};

}  // namespace

void add_test_hooks(ShellBuilder& builder) { builder.service(std::make_unique<EmitHook>()); }

}  // namespace ovrix
