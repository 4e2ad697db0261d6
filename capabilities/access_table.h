// Which platform operations the page in a window may call, and within which
// scopes. Filled in access_table.cpp.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/result.h"

namespace ovrix {

struct AllowedCommand {
  std::vector<std::string> windows;  // window-label globs
  bool local_origin = true;          // only the page served from the embedded assets
  std::optional<int> scope;          // number of the CommandScope narrowing the arguments
  // False for an entry that only names a scope set of its service; it lets no
  // call through.
  bool operation = true;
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

// Scope numbers of the grant.
inline constexpr int kUrlScope = 1;   // the URL opener's addresses
inline constexpr int kFileScope = 2;  // where the file service may open and write

// The one grant of the program, for the window "main".
AccessTable main_capability();

// Who is calling, as the web engine reports it.
struct Caller {
  std::string window;  // label of the window whose web view sent the call
  bool local_origin;   // the request came from the embedded page (origin and document)
};

// The grant for the call, or "not allowed: <service>.<operation>" when the
// table lists no entry for it, the caller's window matches no pattern, or the
// entry is for the local origin and the caller is not.
Result<const AllowedCommand*> check_access(const AccessTable& table, std::string_view service,
                                           std::string_view operation, const Caller& caller);

}  // namespace ovrix
