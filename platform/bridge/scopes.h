// Matching a call's arguments against a command scope: the addresses the URL
// opener may open and the paths the file service may open or write. Pure apart
// from reading the file system to resolve symbolic links.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "capabilities/access_table.h"
#include "platform/core/result.h"

namespace ovrix {

// Glob over a whole text: "**" matches any text, "*" any text without '/',
// "?" one character other than '/'; everything else matches itself.
bool scope_glob_match(std::string_view pattern, std::string_view text);

// The address to open when an allow entry ("url") of the scope matches it
// and no deny entry does. The address is read as a URL parser reads it:
// surrounding blanks and control characters are dropped, tabs and line breaks
// removed, and the scheme compared in lower case ("HTTPS://x" is "https://x").
// An http or https address needs a host. Anything else:
// "forbidden url: <url>".
Result<std::string> check_url_scope(const CommandScope& scope, std::string_view url);

// What "$HOME", "$DOWNLOAD", "$DESKTOP", "$DOCUMENT" and "$TEMP" stand for in
// path patterns (name without '$' -> absolute directory). A variable that is
// absent matches nothing.
using ScopeDirs = std::map<std::string, std::string, std::less<>>;
// The user's directories as GLib reports them (XDG user directories).
ScopeDirs user_scope_dirs();

// An absolute path with "." and ".." resolved and every symbolic link of its
// existing part followed (the parent directories and, when it exists, the
// file itself); the part that does not exist yet is taken as written. An
// error for a relative path or a dangling link, and for a link in a sticky
// directory (such as /tmp) that belongs neither to this user nor to the
// directory's owner: someone else's link there is never followed.
Result<std::string> resolve_path(std::string_view path);

// The resolved path (see resolve_path) when an allow entry ("path") of the
// scope matches it and no deny entry does; else "forbidden path: <path>".
// The directories of the variables are resolved the same way.
Result<std::string> check_path_scope(const CommandScope& scope, const ScopeDirs& dirs, std::string_view path);

// Checks a call's arguments against the scope of its grant before the
// operation runs: the argument named by each entry's key ("url", "path") must
// be a text the scope allows, and is replaced by what the check read (the
// address as parsed, the resolved path), so the operation uses exactly what
// was checked.
Result<void> narrow_arguments(const CommandScope& scope, const ScopeDirs& dirs, nlohmann::json& args);

}  // namespace ovrix
