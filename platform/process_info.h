// Facts about the running process.
#pragma once

#include <string>
#include <vector>

namespace ovrix {

// This process's command line, argument by argument (from /proc/self/cmdline).
std::vector<std::string> own_command_line();

}  // namespace ovrix
