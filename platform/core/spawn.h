// Starting other programs (the package tools, the password dialog, the
// default browser): every program the shell starts itself begins with the
// signal state a program expects, not the shell's own (termination signals
// blocked, see signals.h; SIGPIPE ignored). Every place that starts a program
// goes through here.
#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/core/result.h"

namespace ovrix {

// In the child, between fork and exec: nothing blocked, SIGPIPE back to its
// default. A GSpawnChildSetupFunc; async-signal-safe.
void reset_child_signals(gpointer unused = nullptr);

// g_subprocess_newv with the child's signals reset: argv looked up on PATH,
// no shell. Null with `error` set when it could not be started.
GSubprocess* spawn_program(const char* const* argv, GSubprocessFlags flags, GError** error);

// Opens `uri` in the user's default application for its scheme (the browser
// for http and https).
Result<void> open_with_default_app(const std::string& uri);

}  // namespace ovrix
