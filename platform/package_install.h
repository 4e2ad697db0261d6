// Installs a downloaded, verified update with the system's package tools.
// The packaging kind is recorded when the executable is built: a Debian
// package installs with dpkg, an RPM package with rpm, both with
// administrator rights (pkexec; only where pkexec is not installed, the
// password asked with a desktop dialog and handed to sudo on its standard
// input); an AppImage replaces its own file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace ovrix {

enum class PackageKind { Deb, Rpm, AppImage };

// "deb", "rpm" or "appimage".
std::optional<PackageKind> package_kind_from_name(std::string_view name);
// The kind this executable was built as.
PackageKind built_package_kind();
// "deb", "rpm", "appimage".
const char* package_kind_name(PackageKind kind);

// An ar archive whose first member is "debian-binary" (and more than 20 bytes).
bool is_debian_package(std::span<const uint8_t> bytes);
// The RPM lead's magic number.
bool is_rpm_package(std::span<const uint8_t> bytes);
// An ELF executable.
bool is_elf_executable(std::span<const uint8_t> bytes);

// Writes the bytes to a new private temporary file (unique name, mode 0600)
// and returns its path.
Result<std::string> write_private_temp_file(std::span<const uint8_t> bytes, const std::string& suffix);

// The command lines of the privileged install, for a package file.
std::vector<std::string> install_command(PackageKind kind, const std::string& file);

// Installs the bytes as the given kind; success only when the tool succeeded.
Result<void> install_package(PackageKind kind, std::span<const uint8_t> bytes);

}  // namespace ovrix
