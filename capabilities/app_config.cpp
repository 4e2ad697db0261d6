/*
 * Assembles the compiled-in settings into one AppContext. build_app_context fills the config
 * first, because the package version is copied from it and the checks at the end read it, and then
 * adds the icon, the access table and the page scripts. The checks come last and hand a bad value
 * to fatal; the caller gets no error result to test.
 */
#include "capabilities/app_config.h"

#include <glib.h>

#include "platform/core/fatal.h"
#include "platform/update/semver.h"

#ifndef OVRIX_UPDATER_PUBKEY
#error "OVRIX_UPDATER_PUBKEY must be defined by the build"
#endif

std::span<const std::span<const uint8_t>> default_window_icon_rgba();

namespace ovrix {
namespace {

constexpr const char* kCsp =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http: https:; media-src 'self' data: blob:; font-src 'self' data:; "
    "connect-src 'self' http: https: ws: wss: ipc: http://ipc.localhost";

constexpr const char* kUpdateEndpoint =
    "https://update.quelt.cn/api/desktop/latest?platform={{target}}&arch={{arch}}&version={{current_version}}";

WindowSettings main_window() {
  WindowSettings w;
  w.label = "main";
  w.url = "index.html";
  w.title = "ov-rix";
  w.width = 1440;
  w.height = 900;
  w.min_width = 1280;
  w.min_height = 720;
  w.file_drop_enabled = false;
  w.title_bar_style = "overlay";
  w.title_hidden = true;
  return w;
}

nlohmann::ordered_json plugin_settings() {
  nlohmann::ordered_json s;
  s["_updaterNote"] = {
      "此处配置的更新地址只是占位，客户端不会请求它，请勿在此填写真实的更新服务器。",
      "真正的更新地址在运行时由用户在设置页填写的服务器地址拼接而成，路径与查询参数沿用此模板，因此每个客户连接自己的服"
      "务器即可获得更新。",
      "更新包附带 minisign 签名，客户端用下方公钥校验，传输途中被篡改的安装包一律拒绝。",
      "早期方案曾把占位地址放在保留的 .invalid 域名下，并允许内网服务器使用 http 明文传输；现已取消该开关。",
      "因此更新检查只接受 https 地址。",
  };
  s["updater"] = {
      {"endpoints", nlohmann::ordered_json::array({kUpdateEndpoint})},
      {"pubkey", OVRIX_UPDATER_PUBKEY},
  };
  return s;
}

}  // namespace

UpdaterSettings AppConfig::updater() const {
  UpdaterSettings u;
  // Inside this member function plugin_settings means the config's JSON field, not the function
  // above. at() throws on a missing key, so the object needs "updater" with both "endpoints" and
  // "pubkey".
  const auto& j = plugin_settings.at("updater");
  for (const auto& e : j.at("endpoints")) u.endpoints.push_back(e.get<std::string>());
  u.pubkey = j.at("pubkey").get<std::string>();
  return u;
}

const char* updater_pubkey() { return OVRIX_UPDATER_PUBKEY; }

AppContext build_app_context(const EmbeddedAssets& assets) {
  AppContext ctx;
  AppConfig& c = ctx.config;
  c.product_name = "ov-rix";
  c.version = "1.0.1";
  c.identifier = "cn.quelt.ovrix";
  c.windows = {main_window()};
  c.csp = kCsp;
  c.dev_url = "http://localhost:5721/";
  c.frontend_dist = "../../web/dist-desktop";
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                    "icons/icon.ico"};
  c.plugin_settings = plugin_settings();

  ctx.package = {"ov-rix 坐席桌面端", "ovrix-desktop", c.version};

  auto icon = default_window_icon_rgba();
  // The pixels are borrowed, not copied. Without an icon the span stays empty, so icon[0] is not
  // read out of range and the size check below reports the problem.
  ctx.default_window_icon = {32, 32, icon.empty() ? std::span<const uint8_t>() : icon[0]};
  ctx.access = main_capability();
  ctx.page_scripts = shell_page_scripts();
  // Only the address is kept, so the asset table has to outlive the context.
  ctx.assets = &assets;

  // The three constants that are parsed: a failure is a broken build.
  if (!SemVer::parse(c.version)) fatal("invalid application version", c.version);
  // Parsed only to prove that it can be; the result is freed at once and the string is what the
  // config keeps.
  GUri* dev = g_uri_parse(c.dev_url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!dev) fatal("invalid development URL", c.dev_url);
  g_uri_unref(dev);
  for (const auto& [op, grant] : ctx.access.allowed)
    for (const auto& pattern : grant.windows)
      if (pattern.empty()) fatal("invalid window pattern", op.first + "." + op.second);
  // 32 rows of 32 pixels at 4 bytes each make exactly 4096 bytes.
  if (ctx.default_window_icon.pixels.size() != 32u * 32u * 4u) fatal("invalid default window icon");
  return ctx;
}

}  // namespace ovrix
