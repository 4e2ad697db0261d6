#include "platform/desktop/url_opener.h"

#include "platform/bridge/commands.h"
#include "platform/core/app.h"
#include "platform/core/spawn.h"
#include "platform/window/web_window.h"

namespace ovrix {

Result<void> UrlOpenerService::start(App& app) {
  app.commands().add("opener", "open_url", [](const CommandCall& call, CommandReply reply) {
    // The bridge has checked the address against the scope and put the
    // address it read in its place; without a scope nothing is opened.
    std::string url = call.args.at("url").get<std::string>();
    if (!call.scope) return reply(Error{"forbidden url: " + url});
    // Only what the user asked for with a press in the calling window, as the
    // window system reported it: a script on a timer opens nothing.
    WebWindow* window = call.app.window(call.window);
    if (!window || !window->take_user_gesture()) return reply(Error{"no user gesture: " + url});
    auto opened = open_with_default_app(url);
    if (!opened) return reply(Error{"cannot open the address: " + opened.error().message});
    reply(nlohmann::json(nullptr));
  });
  return Ok();
}

}  // namespace ovrix
