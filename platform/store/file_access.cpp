#include "platform/store/file_access.h"

#include <glib.h>

#include "platform/bridge/commands.h"
#include "platform/core/app.h"
#include "platform/core/background.h"
#include "platform/core/gobject_ptr.h"
#include "platform/store/file_io.h"

namespace ovrix {

Result<void> FileService::start(App& app) {
  app.commands().add("fs", "write_file", [](const CommandCall& call, CommandReply reply) {
    // The bridge has checked the path against the scope and put the resolved
    // path in its place; without a scope nothing is written.
    std::string target = call.args.at("path").get<std::string>();
    if (!call.scope) return reply(Error{"forbidden path: " + target});
    // The bytes come as the raw body (an empty body is an empty file), or,
    // from a plain call, as a JSON array of byte values. No contents at all
    // is an error rather than an emptied file.
    std::shared_ptr<const std::string> data = call.body;
    if (!data) {
      auto it = call.args.find("data");
      if (it == call.args.end() || !it->is_array()) return reply(Error{"invalid arguments: no file contents"});
      std::string bytes;
      bytes.reserve(it->size());
      for (const auto& b : *it) {
        if (!b.is_number_integer() || b.get<int64_t>() < 0 || b.get<int64_t>() > 255)
          return reply(Error{"invalid arguments: the contents are not bytes"});
        bytes += static_cast<char>(b.get<int>());
      }
      data = std::make_shared<const std::string>(std::move(bytes));
    }
    // The folder is opened now, right after the check, without following a
    // link anywhere on the way; the write later happens inside it, so a link
    // planted meanwhile cannot send the file elsewhere.
    GCharPtr dir(g_path_get_dirname(target.c_str()));
    GCharPtr name(g_path_get_basename(target.c_str()));
    if (!g_file_test(dir.get(), G_FILE_TEST_IS_DIR))
      return reply(Error{"cannot write " + target + ": the folder does not exist"});
    auto opened = open_directory_nofollow(dir.get());
    if (!opened) return reply(Error{"cannot write " + target + ": " + opened.error().message});
    auto folder = std::make_shared<UniqueFd>(std::move(*opened));
    run_in_background([target, file = std::string(name.get()), folder, data, reply] {
      // Through a temporary file renamed over the old one: an interrupted
      // write never leaves a half-written file behind. A link found at the
      // name now was not there when the path was checked: refused.
      ReplaceOptions options;
      options.refuse_link = true;
      auto written = replace_file_at(folder->get(), file, *data, options);
      if (!written) return reply(Error{"cannot write " + target + ": " + written.error().message});
      reply(nlohmann::json(nullptr));
    });
  });
  return Ok();
}

}  // namespace ovrix
