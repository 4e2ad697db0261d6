// The operations that services offer to the page through the command bridge.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/app.h"
#include "platform/core/result.h"

namespace ovrix {

struct CommandScope;

struct CommandCall {
  App app;
  std::string window;  // label of the calling window
  nlohmann::json args;
  // The raw request body when the page sent bytes (a file's contents); the
  // arguments then come from the address. Null otherwise.
  std::shared_ptr<const std::string> body;
  // The command scope that narrows this operation's arguments, or null.
  const CommandScope* scope = nullptr;
};

// Called exactly once, from any thread.
using CommandReply = std::function<void(Result<nlohmann::json>)>;
// Runs on the GUI thread; may answer later from another thread.
using CommandHandler = std::function<void(const CommandCall& call, CommandReply reply)>;

class CommandRegistry {
 public:
  void add(std::string service, std::string operation, CommandHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[{std::move(service), std::move(operation)}] = std::move(handler);
  }
  // A copy of the handler, or an empty function.
  CommandHandler find(const std::string& service, const std::string& operation) const {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find({service, operation});
    return it == handlers_.end() ? CommandHandler() : it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, CommandHandler> handlers_;
};

}  // namespace ovrix
