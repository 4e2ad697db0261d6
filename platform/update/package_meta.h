// What a package says about itself: its name and version, read from the
// package's own metadata (a Debian package's control file, an RPM header).
// The updater compares them with the release answer before it offers the
// package, so a correctly signed but older package cannot be passed off as a
// newer release.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/result.h"
#include "platform/update/package_install.h"

namespace ovrix {

struct PackageIdentity {
  std::string name;
  std::string version;
};

// "Package" and "Version" of the first paragraph of a control file's text
// (field names in any case; each at most once).
Result<PackageIdentity> parse_control_fields(std::string_view text);
// "Package" and "Version" of the control file in control.tar(.gz|.xz|.zst).
Result<PackageIdentity> read_deb_identity(std::span<const uint8_t> bytes);
// The NAME and VERSION tags of the RPM main header.
Result<PackageIdentity> read_rpm_identity(std::span<const uint8_t> bytes);

// Requires the package to be `expected_name` at exactly `expected_version`.
// An AppImage carries no such record: nothing to compare, success.
Result<void> check_package_identity(PackageKind kind, std::span<const uint8_t> bytes, std::string_view expected_name,
                                    std::string_view expected_version);

}  // namespace ovrix
