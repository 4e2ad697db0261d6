// The one way the program reports a fatal error: the message and the error's
// description on standard error, then an immediate abort (nothing unwinds).
#pragma once

#include <string_view>

namespace ovrix {

[[noreturn]] void fatal(std::string_view message, std::string_view description = {});

}  // namespace ovrix
