/*
 * Reads this process's arguments and children out of /proc and has GLib wait for those children.
 * The child search takes the kernel's per-thread lists first and falls back to checking every
 * process's parent. Unreadable entries give empty or shorter results, not errors.
 */
#include "platform/core/process_info.h"

#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ovrix {
namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

template <class F>
void for_each_number_entry(const char* dir, F f) {
  DIR* d = opendir(dir);
  if (!d) return;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    long n = std::strtol(e->d_name, &end, 10);
    // The whole name must be a positive number: "1234" passes, "self", ".." and "12a" do not.
    if (end != e->d_name && *end == '\0' && n > 0) f(static_cast<pid_t>(n));
  }
  closedir(d);
}

// The parent named in /proc/<pid>/stat (after the command name, which may
// hold spaces and parentheses: the last ")" ends it); -1 when unreadable.
pid_t parent_of(pid_t pid) {
  std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  long ppid = -1;
  rest >> state >> ppid;
  // From "7 (a b) S 1", state reads "S" and ppid 1; a failed read gives -1.
  return rest ? static_cast<pid_t>(ppid) : -1;
}

}  // namespace

std::vector<std::string> own_command_line() {
  const std::string all = read_text("/proc/self/cmdline");
  std::vector<std::string> args;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    // NUL ends each argument, so "a\0\0b\0" gives "a", "" and "b", with no extra one at the end.
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::vector<pid_t> own_children() {
  std::vector<pid_t> children;
  bool listed = false;
  for_each_number_entry("/proc/self/task", [&](pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/children");
    if (!in) return;
    // Set even when the list is empty, so having no children does not trigger the full scan.
    listed = true;
    for (long pid = 0; in >> pid;) children.push_back(static_cast<pid_t>(pid));
  });
  if (listed) return children;
  // A kernel without the children lists: every process's parent.
  const pid_t self = getpid();
  for_each_number_entry("/proc", [&](pid_t pid) {
    if (parent_of(pid) == self) children.push_back(pid);
  });
  return children;
}

void reap_inherited_children() {
  // GLib's watch collects the exit status itself before the callback runs.
  for (pid_t pid : own_children())
    g_child_watch_add(
        pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

}  // namespace ovrix
