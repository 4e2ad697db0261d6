#include "platform/url_opener.h"

#include <gio/gio.h>

#include "platform/app.h"
#include "platform/commands.h"
#include "platform/gobject_ptr.h"
#include "platform/scopes.h"

namespace ovrix {

Result<void> UrlOpenerService::start(App& app) {
  app.commands().add("opener", "open_url", [](const CommandCall& call, CommandReply reply) {
    std::string url = call.args.at("url").get<std::string>();
    // Without a scope nothing may be opened.
    if (!call.scope) return reply(Error{"forbidden url: " + url});
    auto checked = check_url_scope(*call.scope, url);
    if (!checked) return reply(checked.error());
    // The address that passed the check is the one that is opened.
    g_app_info_launch_default_for_uri_async(
        checked->c_str(), nullptr, nullptr,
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
