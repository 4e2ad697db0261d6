#include "platform/core/spawn.h"

#include <gio/gdesktopappinfo.h>
#include <signal.h>

#include "platform/core/gobject_ptr.h"

namespace ovrix {

void reset_child_signals(gpointer) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The handled termination signals go back to their defaults with exec;
  // SIGPIPE is the one the shell ignores itself.
  signal(SIGPIPE, SIG_DFL);
}

GSubprocess* spawn_program(const char* const* argv, GSubprocessFlags flags, GError** error) {
  auto launcher = GObjectPtr<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(flags));
  g_subprocess_launcher_set_child_setup(launcher.get(), reset_child_signals, nullptr, nullptr);
  return g_subprocess_launcher_spawnv(launcher.get(), argv, error);
}

Result<void> open_with_default_app(const std::string& uri) {
  GCharPtr scheme(g_uri_parse_scheme(uri.c_str()));
  if (!scheme) return Error{"not an address: " + uri};
  auto info = GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(scheme.get()));
  if (!info || !G_IS_DESKTOP_APP_INFO(info.get()))
    return Error{std::string("no application opens ") + scheme.get() + " addresses"};
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GErrorOut error;
  // An application that D-Bus activates is started by the bus, not by us.
  if (!g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(info.get()), &uris, nullptr, G_SPAWN_SEARCH_PATH,
                                                 reset_child_signals, nullptr, nullptr, nullptr, error.out()))
    return Error{error.message()};
  return Ok();
}

}  // namespace ovrix
