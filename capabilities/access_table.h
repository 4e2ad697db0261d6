// Which platform operations the page in a window may call, and within which
// scopes. Filled in access_table.cpp.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovrix {

struct AllowedCommand {
  std::vector<std::string> windows;  // window-label globs
  bool local_origin = true;          // only the page served from the embedded assets
  std::optional<int> scope;          // number of the CommandScope narrowing the arguments
};

struct ScopeEntry {
  std::string key;      // "url" or "path"
  std::string pattern;  // "https://**", "$HOME/**"
};

struct CommandScope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

struct AccessTable {
  // (service, operation) -> grant
  std::map<std::pair<std::string, std::string>, AllowedCommand> allowed;
  std::map<int, CommandScope> scopes;
  // service -> scope applying to the whole service
  std::map<std::string, CommandScope> global_scopes;
};

// The one grant of the program, for the window "main".
AccessTable main_capability();

}  // namespace ovrix
