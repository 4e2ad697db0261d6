/*
 * Answers the page's store commands by turning the name in a call into a file below the user's
 * data directory and working on the one KvStore shared for that path. Operations registered
 * through add get a store that is opened on first use; while its file is still being read they
 * move to the background worker. get_store goes around add, since it must look without opening.
 * start puts the shared KvStores in the application state before it registers a handler.
 */
#include "platform/store/kv_store_service.h"

#include "platform/bridge/commands.h"
#include "platform/core/app.h"
#include "platform/core/background.h"
#include "platform/store/kv_store.h"
#include "platform/store/path_components.h"

namespace ovrix {

// With the identifier "app", "a//./b.json" becomes "app/a/b.json", while "." leaves no part at all
// and is invalid. A NUL is refused because C file functions would end the path there and reach
// another file.
Result<UserFile> store_file(const std::string& data_root, const std::string& identifier, std::string_view name) {
  Error invalid{"invalid store name: " + std::string(name)};
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return invalid;
  std::string rel;
  size_t pos = 0;
  while (auto part = next_path_component(name, pos)) {
    // Refused rather than resolved, so even "a/../b", which would stay inside the folder, is
    // invalid.
    if (*part == "..") return invalid;
    if (!rel.empty()) rel += '/';
    rel += *part;
  }
  if (rel.empty()) return invalid;
  return UserFile{data_root, identifier + "/" + rel};
}

namespace {

using json = nlohmann::json;

std::shared_ptr<KvStores> stores_of(const App& app) {
  if (auto s = app.state().get<KvStores>()) return s;
  app.state().manage(std::make_shared<KvStores>());
  return app.state().get<KvStores>();
}

Result<UserFile> file_of(const CommandCall& call) {
  auto root = user_data_dir();
  if (!root) return root.error();
  return store_file(*root, call.app.context().config.identifier, call.args.at("name").get<std::string>());
}

// An operation on the shared instance of the call's store.
using StoreOp = std::function<void(const std::shared_ptr<KvStore>&, const CommandCall&, const CommandReply&)>;

void add(CommandRegistry& commands, const char* op, StoreOp fn) {
  commands.add("store", op, [fn = std::move(fn)](const CommandCall& call, CommandReply reply) {
    auto file = file_of(call);
    if (!file) return reply(file.error());
    auto store = stores_of(call.app)->open(*file);
    if (store->ready()) return fn(store, call, reply);
    // A large file is still being read: the call waits for it off the GUI thread.
    run_in_background([fn, store, call, reply] {
      // A missing or mistyped argument makes the json accessors throw; caught here, the exception
      // becomes an error reply instead of leaving the background task.
      try {
        fn(store, call, reply);
      } catch (const std::exception& e) {
        reply(Error{std::string("invalid arguments: ") + e.what()});
      }
    });
  });
}

json null() { return json(nullptr); }

}  // namespace

Result<void> KvStoreService::start(App& app) {
  auto stores = stores_of(app);
  CommandRegistry& c = app.commands();
  add(c, "load", [](const auto&, const auto&, const auto& reply) { reply(null()); });
  // Uses find with the same path that open keys its map by, so asking neither creates an instance
  // nor reads the file.
  c.add("store", "get_store", [stores](const CommandCall& call, CommandReply reply) {
    auto file = file_of(call);
    if (!file) return reply(file.error());
    reply(json(stores->find(file->path()) != nullptr));
  });
  add(c, "get", [](const auto& s, const CommandCall& call, const auto& reply) {
    auto value = s->get(call.args.at("key").template get<std::string>());
    // The exists member tells a stored null, {"exists": true, "value": null}, from a missing key.
    reply(value ? json{{"exists", true}, {"value", *value}} : json{{"exists", false}});
  });
  add(c, "set", [](const auto& s, const CommandCall& call, const auto& reply) {
    // Without a value argument the key is stored as null, and has then reports it.
    s->set(call.args.at("key").template get<std::string>(), call.args.value("value", json(nullptr)));
    reply(null());
  });
  add(c, "has", [](const auto& s, const CommandCall& call, const auto& reply) {
    reply(json(s->has(call.args.at("key").template get<std::string>())));
  });
  add(c, "delete", [](const auto& s, const CommandCall& call, const auto& reply) {
    reply(json(s->remove(call.args.at("key").template get<std::string>())));
  });
  add(c, "clear", [](const auto& s, const auto&, const auto& reply) {
    s->clear();
    reply(null());
  });
  add(c, "reset", [](const auto& s, const auto&, const auto& reply) {
    s->reset();
    reply(null());
  });
  add(c, "keys", [](const auto& s, const auto&, const auto& reply) { reply(json(s->keys())); });
  add(c, "values", [](const auto& s, const auto&, const auto& reply) { reply(json(s->values())); });
  add(c, "entries", [](const auto& s, const auto&, const auto& reply) { reply(s->entries()); });
  add(c, "length", [](const auto& s, const auto&, const auto& reply) { reply(json(s->length())); });
  // Reading and writing the file happen off the GUI thread.
  add(c, "reload", [](const auto& s, const auto&, const CommandReply& reply) {
    // Changes that the delayed write has not yet put in the file are lost when the members are
    // replaced.
    run_in_background([s, reply] {
      auto r = s->reload();
      reply(r ? Result<json>(null()) : Result<json>(r.error()));
    });
  });
  add(c, "save", [](const auto& s, const auto&, const CommandReply& reply) {
    run_in_background([s, reply] {
      auto r = s->save();
      reply(r ? Result<json>(null()) : Result<json>(r.error()));
    });
  });
  return Ok();
}

}  // namespace ovrix
