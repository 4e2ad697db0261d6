// The operations of the shell's core that the page may call: application
// information, the event bus and the calling window. Registered by the command
// bridge; the access table decides which of them a page reaches.
#pragma once

#include "platform/bridge/commands.h"

namespace ovrix {

void register_core_commands(CommandRegistry& commands);

}  // namespace ovrix
