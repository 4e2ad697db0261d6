// Launch at login: an XDG autostart entry "<product name>.desktop" in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart) that starts the
// running executable with no arguments.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/result.h"
#include "platform/core/service.h"
#include "platform/store/file_io.h"

namespace ovrix {

// The executable as the Exec key wants it: quoted when it holds a reserved
// character, with the escapes of the desktop-entry format ('%' doubled).
std::string desktop_exec_argument(std::string_view path);
// The whole autostart entry.
std::string autostart_entry(std::string_view name, std::string_view executable);
// The entry's file; an error without a home directory.
Result<UserFile> autostart_file(std::string_view name);

class AutostartService : public Service {
 public:
  const char* name() const override { return "autostart"; }
  Result<void> start(App& app) override;
};

}  // namespace ovrix
