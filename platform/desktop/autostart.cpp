#include "platform/desktop/autostart.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "platform/bridge/commands.h"
#include "platform/core/app.h"
#include "platform/core/background.h"
#include "platform/core/gobject_ptr.h"
#include "platform/store/kv_store.h"

namespace ovrix {

std::string desktop_exec_argument(std::string_view path) {
  // Reserved characters of the Exec key: such an argument is quoted, and
  // inside the quotes '"', '`', '$' and '\' are escaped with '\'.
  const std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = path.find_first_of(reserved) != std::string_view::npos;
  std::string arg;
  for (char c : path) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) arg += '\\';
    if (c == '%') arg += '%';  // field codes start with '%'
    arg += c;
  }
  if (quote) arg = '"' + arg + '"';
  // The value is a string: its own escapes come on top ('\' as "\\", line
  // breaks and tabs as "\n", "\r", "\t"), so the entry stays one line.
  std::string value;
  for (char c : arg) {
    if (c == '\\')
      value += "\\\\";
    else if (c == '\n')
      value += "\\n";
    else if (c == '\r')
      value += "\\r";
    else if (c == '\t')
      value += "\\t";
    else
      value += c;
  }
  return value;
}

std::string autostart_entry(std::string_view name, std::string_view executable) {
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=";
  entry += name;
  entry += "\nExec=" + desktop_exec_argument(executable) + "\nTerminal=false\nStartupNotify=false\n";
  return entry;
}

Result<UserFile> autostart_file(std::string_view name) {
  auto root = user_config_dir();
  if (!root) return root.error();
  return UserFile{*root, "autostart/" + std::string(name) + ".desktop"};
}

namespace {

// The running executable; a file replaced since the start is named as it
// was when it started.
Result<std::string> running_executable() {
  GErrorOut error;
  GCharPtr target(g_file_read_link("/proc/self/exe", error.out()));
  if (!target) return Error{"cannot find the running executable: " + error.message()};
  std::string path = target.get();
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return path;
}

}  // namespace

Result<void> AutostartService::start(App& app) {
  const std::string name = app.context().config.product_name;
  CommandRegistry& c = app.commands();
  c.add("autostart", "is_enabled", [name](const CommandCall&, CommandReply reply) {
    auto file = autostart_file(name);
    if (!file) return reply(file.error());
    reply(nlohmann::json(static_cast<bool>(g_file_test(file->path().c_str(), G_FILE_TEST_EXISTS))));
  });
  c.add("autostart", "enable", [name](const CommandCall&, CommandReply reply) {
    auto file = autostart_file(name);
    if (!file) return reply(file.error());
    auto exe = running_executable();
    if (!exe) return reply(exe.error());
    run_in_background([file = *file, entry = autostart_entry(name, *exe), reply] {
      auto r = write_file_atomically(file, entry);
      reply(r ? Result<nlohmann::json>(nullptr) : Result<nlohmann::json>(r.error()));
    });
  });
  c.add("autostart", "disable", [name](const CommandCall&, CommandReply reply) {
    auto file = autostart_file(name);
    if (!file) return reply(file.error());
    if (g_unlink(file->path().c_str()) != 0 && errno != ENOENT)
      return reply(Error{"cannot remove " + file->path() + ": " + std::strerror(errno)});
    reply(nlohmann::json(nullptr));
  });
  return Ok();
}

}  // namespace ovrix
