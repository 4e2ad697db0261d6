#include "platform/url_opener.h"

#include <gio/gio.h>

#include "platform/app.h"
#include "platform/commands.h"
#include "platform/gobject_ptr.h"

namespace ovrix {

Result<void> UrlOpenerService::start(App& app) {
  app.commands().add("opener", "open_url", [](const CommandCall& call, CommandReply reply) {
    // The bridge has checked the address against the scope and put the
    // address it read in its place; without a scope nothing is opened.
    std::string url = call.args.at("url").get<std::string>();
    if (!call.scope) return reply(Error{"forbidden url: " + url});
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<CommandReply> reply(static_cast<CommandReply*>(data));
          GErrorOut error;
          if (!g_app_info_launch_default_for_uri_finish(result, error.out()))
            return (*reply)(Error{"cannot open the address: " + error.message()});
          (*reply)(nlohmann::json(nullptr));
        },
        new CommandReply(std::move(reply)));
  });
  return Ok();
}

}  // namespace ovrix
