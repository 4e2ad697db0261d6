#include "platform/bridge/scopes.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/gobject_ptr.h"
#include "platform/store/path_components.h"

namespace ovrix {

bool scope_glob_match(std::string_view pattern, std::string_view text) {
  // Dynamic programming over (pattern position, text position): linear in
  // each, so no pattern makes the match blow up.
  const size_t n = text.size();
  std::vector<char> cur(n + 1, 0), next(n + 1, 0);
  cur[0] = 1;
  size_t i = 0;
  while (i < pattern.size()) {
    std::fill(next.begin(), next.end(), 0);
    char p = pattern[i];
    if (p == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
      bool any = false;
      for (size_t j = 0; j <= n; ++j) {
        any = any || cur[j];
        next[j] = any;
      }
      i += 2;
    } else if (p == '*') {
      for (size_t j = 0; j <= n; ++j) next[j] = cur[j] || (j > 0 && next[j - 1] && text[j - 1] != '/');
      ++i;
    } else if (p == '?') {
      for (size_t j = 1; j <= n; ++j) next[j] = cur[j - 1] && text[j - 1] != '/';
      ++i;
    } else {
      for (size_t j = 1; j <= n; ++j) next[j] = cur[j - 1] && text[j - 1] == p;
      ++i;
    }
    cur.swap(next);
  }
  return cur[n] != 0;
}

namespace {

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// What a URL parser does before it reads an address: surrounding C0 controls
// and spaces go, tabs and line breaks anywhere are removed.
std::string strip_url(std::string_view url) {
  while (!url.empty() && is_c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_c0_or_space(url.back())) url.remove_suffix(1);
  std::string out;
  out.reserve(url.size());
  for (char c : url)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

bool matches_any(const std::vector<ScopeEntry>& entries, std::string_view key, std::string_view text) {
  for (const auto& e : entries)
    if (e.key == key && scope_glob_match(e.pattern, text)) return true;
  return false;
}

}  // namespace

Result<std::string> check_url_scope(const CommandScope& scope, std::string_view url) {
  Error refused{"forbidden url: " + std::string(url)};
  if (url.find('\0') != std::string_view::npos) return refused;
  std::string s = strip_url(url);
  GCharPtr scheme(g_uri_parse_scheme(s.c_str()));
  if (!scheme) return refused;
  std::string lower = GCharPtr(g_ascii_strdown(scheme.get(), -1)).get();
  std::string canonical = lower + s.substr(lower.size());
  if (lower == "http" || lower == "https") {
    GUri* parsed = g_uri_parse(canonical.c_str(),
                               static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
    if (!parsed) return refused;
    const char* host = g_uri_get_host(parsed);
    bool has_host = host && *host;
    g_uri_unref(parsed);
    if (!has_host) return refused;
  }
  if (!matches_any(scope.allow, "url", canonical) || matches_any(scope.deny, "url", canonical)) return refused;
  return canonical;
}

ScopeDirs user_scope_dirs() {
  ScopeDirs dirs;
  auto add = [&](const char* name, const char* dir) {
    if (dir && dir[0] == '/') dirs[name] = dir;
  };
  add("HOME", g_get_home_dir());
  add("DOWNLOAD", g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  add("DESKTOP", g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  add("DOCUMENT", g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
  add("TEMP", g_get_tmp_dir());
  return dirs;
}

namespace {

// A link that someone else planted in a shared sticky directory (such as
// /tmp) is not followed: only links of our own, or of the directory's owner.
bool trusted_link(const std::string& dir, const struct stat& link) {
  struct stat d;
  if (stat(dir.empty() ? "/" : dir.c_str(), &d) != 0) return false;
  if (!(d.st_mode & S_ISVTX)) return true;
  return link.st_uid == geteuid() || link.st_uid == d.st_uid;
}

}  // namespace

Result<std::string> resolve_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return Error{"not an absolute path"};
  if (path.find('\0') != std::string_view::npos) return Error{"invalid path"};
  // `resolved` never ends in '/' ("" is the root) and holds no link: every
  // component that exists is looked at, links are replaced by their target,
  // so ".." always steps out of a real directory.
  std::string resolved;
  std::string rest(path);  // what is still to be read
  int links = 0;
  size_t pos = 0;
  while (auto comp = next_path_component(rest, pos)) {
    if (*comp == "..") {
      size_t slash = resolved.rfind('/');
      resolved.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    std::string candidate = resolved + "/" + std::string(*comp);
    struct stat st;
    if (lstat(candidate.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) {
        if (++links > 40) return Error{"cannot resolve " + candidate + ": too many links"};
        if (!trusted_link(resolved, st)) return Error{"refused link " + candidate + ": another user's link"};
        struct stat target;
        if (stat(candidate.c_str(), &target) != 0)
          return Error{std::string("cannot resolve ") + candidate + ": " + std::strerror(errno)};
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = readlink(candidate.c_str(), to.data(), to.size());
        if (n < 0 || static_cast<size_t>(n) >= to.size())
          return Error{std::string("cannot resolve ") + candidate + ": the link changed"};
        to.resize(static_cast<size_t>(n));
        // The link's text takes its place; an absolute one starts again at the root.
        std::string remaining = pos <= rest.size() ? rest.substr(pos) : std::string();
        if (!to.empty() && to.front() == '/') resolved.clear();
        rest = to + "/" + remaining;
        pos = 0;
        continue;
      }
    } else if (errno != ENOENT) {
      return Error{std::string("cannot resolve ") + candidate + ": " + std::strerror(errno)};
    }
    // An existing file or directory, or a name that does not exist yet (and
    // therefore is no link).
    resolved = std::move(candidate);
  }
  return resolved.empty() ? std::string("/") : resolved;
}

Result<std::string> check_path_scope(const CommandScope& scope, const ScopeDirs& dirs, std::string_view path) {
  Error refused{"forbidden path: " + std::string(path)};
  auto resolved = resolve_path(path);
  if (!resolved) return refused;
  const std::string& target = *resolved;

  // "$VAR/rest": the variable's directory, resolved, is compared literally
  // (a directory name may hold glob characters), the rest as a glob.
  auto entry_matches = [&](const ScopeEntry& e) {
    if (e.key != "path") return false;
    std::string_view pattern = e.pattern;
    if (pattern.empty() || pattern.front() != '$') return scope_glob_match(pattern, target);
    size_t end = pattern.find('/');
    if (end == std::string_view::npos) end = pattern.size();
    auto dir = dirs.find(pattern.substr(1, end - 1));
    if (dir == dirs.end()) return false;
    auto base = resolve_path(dir->second);
    if (!base) return false;
    std::string prefix = *base == "/" ? std::string() : *base;
    if (target.compare(0, prefix.size(), prefix) != 0) return false;
    return scope_glob_match(pattern.substr(end), std::string_view(target).substr(prefix.size()));
  };
  bool allowed = false;
  for (const auto& e : scope.allow) allowed = allowed || entry_matches(e);
  for (const auto& e : scope.deny)
    if (entry_matches(e)) return refused;
  if (!allowed) return refused;
  return target;
}

Result<void> narrow_arguments(const CommandScope& scope, const ScopeDirs& dirs, nlohmann::json& args) {
  std::vector<std::string> keys;
  for (const auto* list : {&scope.allow, &scope.deny})
    for (const auto& e : *list)
      if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) keys.push_back(e.key);
  for (const auto& key : keys) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return Error{"invalid arguments: no " + key};
    std::string value = it->get<std::string>();
    Result<std::string> checked = key == "url"    ? check_url_scope(scope, value)
                                  : key == "path" ? check_path_scope(scope, dirs, value)
                                                  : Result<std::string>(Error{"not allowed: " + key});
    if (!checked) return checked.error();
    *it = *checked;
  }
  return Ok();
}

}  // namespace ovrix
