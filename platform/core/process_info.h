// Facts about the running process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ovrix {

// This process's command line, argument by argument (from /proc/self/cmdline).
std::vector<std::string> own_command_line();

// The children of this process, running or ended but not yet waited for
// (from /proc/self/task/*/children, else from every process's parent).
std::vector<pid_t> own_children();

// After the program restarted itself (exec), the processes the old image
// started are still its children, but nothing in the new image waits for
// them: the web engine's helper processes end when their connection closes
// and would stay as zombies. Called at start, before the image starts any
// process itself, this waits for every child there is, each once it ends
// (GLib child watches, dispatched by the main loop).
void reap_inherited_children();

}  // namespace ovrix
