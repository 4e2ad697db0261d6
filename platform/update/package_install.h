// Installs a downloaded, verified update with the system's package tools.
// The packaging kind is recorded when the executable is built: a Debian
// package installs with dpkg, an RPM package with rpm, both with
// administrator rights (pkexec; where pkexec is not installed or cannot ask
// anyone, the password asked with a desktop dialog and handed to sudo on its
// standard input); an AppImage replaces its own file. The privileged side
// installs only the bytes that were verified: it copies the package into a
// directory of its own and checks the copy's SHA-256 first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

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

// The package tool and its arguments, before the package file: "dpkg" "-i"
// or "rpm" "-U".
std::vector<std::string> install_tool(PackageKind kind);

// The command that runs with administrator rights, as argv (no text is ever
// built from the paths): it copies `file` into a new directory that only it
// can write (mktemp -d), checks the copy's SHA-256 against `sha256` (lower-
// case hex), runs the tool on the copy and removes the directory. Exits with
// kPackageChanged when the copy is not what was verified.
std::vector<std::string> privileged_install_command(PackageKind kind, const std::string& file,
                                                    const std::string& sha256);
inline constexpr int kPackageChanged = 3;

// Lower-case hex SHA-256 of the bytes.
std::string sha256_hex(std::span<const uint8_t> bytes);

// Whether pkexec's error output says it could not ask anyone at all (no
// authentication agent, no authority), as opposed to a refusal.
bool pkexec_could_not_ask(std::string_view errors);

// How an install that did not happen ended.
enum class InstallEnd {
  Cancelled,  // the user cancelled the authentication or the password dialog
  Refused,    // administrator rights were refused or could not be asked for
  Failed,     // the package, its copy or the package tool failed
};
// "cancelled", "refused", "failed".
const char* install_end_name(InstallEnd end);

struct InstallError {
  InstallEnd end = InstallEnd::Failed;
  std::string message;
};

// Installs the bytes as the given kind; success only when the tool succeeded.
Result<void, InstallError> install_package(PackageKind kind, std::span<const uint8_t> bytes);

}  // namespace ovrix
