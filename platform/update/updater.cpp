/*
 * Runs an update from configuration to installation. UpdateService::start stores the shared
 * UpdaterConfig in the application state and has to come first, because Updater::build for an App
 * and install_update both stop the program without it. A built Updater holds its own
 * configuration, the filled-in endpoint and the parsed running version. check asks the server for
 * a newer release, download fetches and verifies that release's package, and install_update takes
 * the resulting bytes.
 */
#include "platform/update/updater.h"

#include <glib.h>

#include <memory>

#include "platform/core/app.h"
#include "platform/core/fatal.h"
#include "platform/update/http_client.h"
#include "platform/update/minisign.h"
#include "platform/update/package_meta.h"

namespace ovrix {
namespace {

std::string user_agent(const UpdaterConfig& c) { return "ov-rix/" + c.current_version; }

}  // namespace

const char* build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "unknown processor"
#endif
}

// Ordered from specific to general, as read_update_answer takes the first match. Target "linux"
// and arch "x86_64" give "linux-x86_64-" plus the kind's name, then plain "linux-x86_64" for
// servers that do not separate package kinds.
std::vector<std::string> UpdaterConfig::platform_keys() const {
  std::string base = target + "-" + arch;
  return {base + "-" + package_kind_name(kind), base};
}

EndpointValues UpdaterConfig::endpoint_values() const {
  return {target, arch, current_version, package_kind_name(kind)};
}

// Fields not set here, such as the target and the time limits, keep the defaults of UpdaterConfig.
Result<void> UpdateService::start(App& app) {
  auto config = std::make_shared<UpdaterConfig>();
  config->pubkey = app.context().config.updater().pubkey;
  config->current_version = app.context().config.version;
  config->arch = build_arch();
  config->kind = built_package_kind();
  app.state().manage(std::move(config));
  return Ok();
}

Result<Updater> Updater::build(UpdaterConfig config, const std::string& endpoint) {
  auto current = SemVer::parse(config.current_version);
  if (!current) return Error{"updater: the running version is not a semantic version"};
  std::string url = fill_endpoint(endpoint, config.endpoint_values());
  // The placeholders are filled before parsing, so the scheme and host tests see the address that
  // will really be requested.
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return Error{"updater: the endpoint is not a URL"};
  // Only "https": there is no setting that allows any other scheme.
  bool https = g_strcmp0(g_uri_get_scheme(uri), "https") == 0;
  bool host = g_uri_get_host(uri) && *g_uri_get_host(uri);
  // The scheme and host strings belong to `uri`, so both tests are reduced to bools before it is
  // released.
  g_uri_unref(uri);
  if (!https) return Error{"updater: the endpoint is not https"};
  if (!host) return Error{"updater: the endpoint has no host"};
  Updater u(std::move(config), std::move(url));
  u.current_ = *current;
  return u;
}

Result<Updater> Updater::build(const App& app, const std::string& endpoint) {
  auto config = app.state().get<UpdaterConfig>();
  if (!config) fatal("state not managed", "the update service was used before it was set up");
  // Passes a copy, so the Updater does not depend on the shared configuration afterwards.
  return build(*config, endpoint);
}

Result<std::optional<ReleaseInfo>> Updater::check() const {
  HttpRequest request{url_, "application/json", "https", user_agent(config_)};
  request.max_bytes = 1024 * 1024;
  request.timeout = config_.answer_timeout;
  auto response = http_get(request);
  if (!response) return response.error();
  // Status 204 means there is no update. It lies inside the accepted range below but has no body,
  // so it must be handled before the JSON reader sees it.
  if (response->status == 204) return std::optional<ReleaseInfo>();
  if (response->status < 200 || response->status > 299)
    return Error{"Update check failed with status: " + std::to_string(response->status)};
  auto keys = config_.platform_keys();
  return read_update_answer(response->text(), current_, keys);
}

// Returns the bytes only after both the signature and the package's own name and version have been
// accepted; a failure at either step discards them.
Result<std::vector<uint8_t>> Updater::download(const ReleaseInfo& release) const {
  // The signature decides whether the bytes are trusted, whatever the
  // transport; still only web schemes are followed.
  HttpRequest request{release.url, "application/octet-stream", "http,https", user_agent(config_)};
  request.max_bytes = config_.max_package_bytes;
  request.timeout = config_.download_timeout;
  request.low_speed_limit = config_.min_speed;
  request.low_speed_time = config_.stall_time;
  auto response = http_get(request);
  if (!response) return response.error();
  if (response->status < 200 || response->status > 299)
    return Error{"Download request failed with status: " + std::to_string(response->status)};
  std::vector<uint8_t> bytes = std::move(response->body);
  // The signature is checked before the identity, so the archive and header parsing runs only on
  // bytes that the configured key has signed.
  auto verified = verify_minisign(config_.pubkey, release.signature, bytes);
  if (!verified) return verified.error();
  // The signature says the release key made these bytes, not which release
  // they are: an old signed package offered under a new version number is
  // refused here, before anything is offered.
  auto same = check_package_identity(config_.kind, bytes, config_.package_name, release.version);
  if (!same) return same.error();
  return bytes;
}

// Expects the bytes that Updater::download returned: the signature and identity checks are made
// there and not repeated in this function. The kind comes from the managed configuration, so it is
// the running build's own.
Result<void, InstallError> install_update(const App& app, const std::vector<uint8_t>& package) {
  auto config = app.state().get<UpdaterConfig>();
  if (!config) fatal("state not managed", "the update service was used before it was set up");
  return install_package(config->kind, package);
}

}  // namespace ovrix
