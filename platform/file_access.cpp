#include "platform/file_access.h"

#include <glib.h>

#include "platform/app.h"
#include "platform/background.h"
#include "platform/commands.h"
#include "platform/gobject_ptr.h"
#include "platform/kv_store.h"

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
    run_in_background([target, data, reply] {
      GCharPtr dir(g_path_get_dirname(target.c_str()));
      if (!g_file_test(dir.get(), G_FILE_TEST_IS_DIR))
        return reply(Error{"cannot write " + target + ": the folder does not exist"});
      // Through a temporary file renamed over the old one: an interrupted
      // write never leaves a half-written file behind.
      auto written = write_file_atomically(target, *data);
      if (!written) return reply(written.error());
      reply(nlohmann::json(nullptr));
    });
  });
  return Ok();
}

}  // namespace ovrix
