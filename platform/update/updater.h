// The update service: built with the configured public key, it checks one
// "https" endpoint for a newer release, downloads the package, verifies its
// minisign signature and installs it for the packaging kind of this build.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/core/service.h"
#include "platform/update/package_install.h"
#include "platform/update/semver.h"
#include "platform/update/update_answer.h"

#ifndef OVRIX_PACKAGE_NAME
#define OVRIX_PACKAGE_NAME "ovrix-desktop"
#endif

namespace ovrix {

class App;

// What the service knows of this build. Registered in the state registry
// when the service starts.
struct UpdaterConfig {
  std::string pubkey;           // Base64 of the minisign public-key file
  std::string current_version;  // the running version
  std::string target = "linux";
  std::string arch;  // the processor of the build ("x86_64")
  PackageKind kind = PackageKind::Deb;
  // The name the release packages carry in their own metadata.
  std::string package_name = OVRIX_PACKAGE_NAME;
  // Limits of one check: the release answer and the package download each
  // end within their time, a package larger than the cap is refused before
  // it fills memory, and a download slower than `min_speed` bytes a second
  // for a whole `stall_time` is given up. Far beyond any real package.
  std::chrono::seconds answer_timeout{60};
  size_t max_package_bytes = size_t{512} * 1024 * 1024;
  std::chrono::seconds download_timeout{1800};
  long min_speed = 1024;
  std::chrono::seconds stall_time{60};

  // The package keys looked up in a release answer, in order:
  // "linux-x86_64-deb", then "linux-x86_64".
  std::vector<std::string> platform_keys() const;
  EndpointValues endpoint_values() const;
};

// The processor name of this build as release servers spell it.
const char* build_arch();

class UpdateService : public Service {
 public:
  const char* name() const override { return "updater"; }
  Result<void> start(App& app) override;
};

class Updater {
 public:
  // Refused unless the endpoint's scheme is exactly "https".
  static Result<Updater> build(UpdaterConfig config, const std::string& endpoint);
  // The service of the running program; a missing service is fatal.
  static Result<Updater> build(const App& app, const std::string& endpoint);

  const std::string& url() const { return url_; }

  // GET on the endpoint: a newer release, nothing (204 or not newer) or an error.
  Result<std::optional<ReleaseInfo>> check() const;
  // The package bytes, verified against the configured key, whose own
  // metadata names this program at exactly the release's version.
  Result<std::vector<uint8_t>> download(const ReleaseInfo& release) const;

 private:
  Updater(UpdaterConfig config, std::string url) : config_(std::move(config)), url_(std::move(url)) {}
  UpdaterConfig config_;
  SemVer current_;
  std::string url_;
};

// Installs a verified package for this build's packaging kind.
Result<void, InstallError> install_update(const App& app, const std::vector<uint8_t>& package);

}  // namespace ovrix
