/*
 * These tests pin the built-in settings of the program and the version parser that reads its
 * version text. build_app_context() joins the configuration, package data, window icon and a given
 * set of assets into one context, and each configuration test builds its own. The version tests
 * then check order and syntax with SemVer alone. Most values are exact, so a deliberate change to
 * the configuration needs a matching change here.
 */
#include <gtest/gtest.h>

#include "capabilities/app_config.h"
#include "platform/update/semver.h"

// Declared outside the ovrix namespace on purpose: inside it, this line would name a different
// function and the program would not link.
const ovrix::EmbeddedAssets& fixture_assets();

namespace ovrix {
namespace {

TEST(AppConfig, IdentityAndVersion) {
  AppContext ctx = build_app_context(fixture_assets());
  EXPECT_EQ(ctx.config.product_name, "ov-rix");
  EXPECT_EQ(ctx.config.identifier, "cn.quelt.ovrix");
  auto v = SemVer::parse(ctx.config.version);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 0u);
  EXPECT_EQ(v->patch, 1u);
  EXPECT_TRUE(v->pre.empty());
  EXPECT_EQ(ctx.package.version, ctx.config.version);
  EXPECT_EQ(ctx.package.package_name, "ovrix-desktop");
  EXPECT_EQ(ctx.package.display_name, "ov-rix 坐席桌面端");
  // The context holds the address of the assets and no copy, so they must outlive it.
  EXPECT_EQ(ctx.assets, &fixture_assets());
}

TEST(AppConfig, MainWindow) {
  AppContext ctx = build_app_context(fixture_assets());
  // Stops the test on an empty list, since the next line takes element 0.
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const WindowSettings& w = ctx.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "ov-rix");
  EXPECT_EQ(w.width, 1440);
  EXPECT_EQ(w.height, 900);
  EXPECT_EQ(w.min_width, 1280);
  EXPECT_EQ(w.min_height, 720);
  EXPECT_FALSE(w.file_drop_enabled);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.decorations);
  EXPECT_TRUE(w.resizable);
  EXPECT_EQ(ctx.default_window_icon.width, 32);
  EXPECT_EQ(ctx.default_window_icon.height, 32);
  // 32 x 32 pixels at four bytes each make 4096 bytes.
  EXPECT_EQ(ctx.default_window_icon.pixels.size(), 4096u);
}

TEST(AppConfig, PolicyAndIcons) {
  AppContext ctx = build_app_context(fixture_assets());
  // The length covers the whole policy, so an edit outside the part searched for below is noticed
  // too.
  EXPECT_EQ(ctx.config.csp.size(), 233u);
  EXPECT_NE(ctx.config.csp.find("connect-src 'self' http: https: ws: wss: ipc: http://ipc.localhost"),
            std::string::npos);
  EXPECT_EQ(ctx.config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
}

// A default json object is walked in key order, not in the order written, so "_updaterNote" comes
// first: '_' sorts before 'u'. Any added key breaks the comparison.
TEST(AppConfig, UpdaterHasExactlyEndpointsAndPubkey) {
  AppContext ctx = build_app_context(fixture_assets());
  const auto& ps = ctx.config.plugin_settings;
  ASSERT_TRUE(ps.is_object());
  std::vector<std::string> keys;
  for (auto it = ps.begin(); it != ps.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"_updaterNote", "updater"}));
  // size() counts elements, and a plain string would give 1, so the note has to stay a container
  // of five entries.
  EXPECT_EQ(ps["_updaterNote"].size(), 5u);
  const auto& up = ps["updater"];
  std::vector<std::string> up_keys;
  for (auto it = up.begin(); it != up.end(); ++it) up_keys.push_back(it.key());
  EXPECT_EQ(up_keys, (std::vector<std::string>{"endpoints", "pubkey"}));

  UpdaterSettings u = ctx.config.updater();
  ASSERT_EQ(u.endpoints.size(), 1u);
  // rfind with start 0 can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(u.endpoints[0].rfind("https://", 0), 0u);
  // The placeholders in double braces are still unfilled in the settings; the stored text must
  // keep them literally.
  EXPECT_NE(u.endpoints[0].find("/api/desktop/latest?platform={{target}}&arch={{arch}}&version={{current_version}}"),
            std::string::npos);
  EXPECT_EQ(u.pubkey.size(), 152u);
}

TEST(SemVerTest, PrecedenceFollowsTheStandardExample) {
  // 1.0.0-alpha < 1.0.0-alpha.1 < 1.0.0-alpha.beta < 1.0.0-beta < 1.0.0-beta.2
  // < 1.0.0-beta.11 < 1.0.0-rc.1 < 1.0.0, and 1.0.0 < 2.0.0 < 2.1.0 < 2.1.1.
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                           "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                           "1.0.0-rc.1",  "1.0.0",         "2.0.0",
                           "2.1.0",       "2.1.1"};
  // Neighbours are compared in both directions, so the sign has to flip when the arguments swap.
  // Numeric parts compare as numbers: beta.2 comes before beta.11, which plain text order would
  // reverse.
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto a = SemVer::parse(ordered[i]);
    auto b = SemVer::parse(ordered[i + 1]);
    ASSERT_TRUE(a && b) << ordered[i];
    EXPECT_LT(compare(*a, *b), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare(*b, *a), 0);
  }
  // Build metadata after '+' is parsed but does not count in the order.
  EXPECT_EQ(compare(*SemVer::parse("1.0.1+build.5"), *SemVer::parse("1.0.1")), 0);
}

// Leading zeros are refused in numeric parts only: "1.0.0-01" fails, while "1.0.0-0" and
// "1.0.0-0A.is.legal" pass, the latter because "0A" is not a number. Blanks, a leading "v" and
// letters outside ASCII are refused too.
TEST(SemVerTest, RejectsInvalidText) {
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0+", "v1.0.0",
                          "1.0.0-a..b", "1.0.x", " 1.0.0", "1.0.0-ä"})
    EXPECT_FALSE(SemVer::parse(bad).has_value()) << bad;
  for (const char* good : {"0.0.0", "1.0.1", "10.20.30", "1.0.0-0", "1.0.0-x.7.z.92", "1.0.0+20130313144700",
                           "1.0.0-beta+exp.sha.5114f85", "1.0.0-0A.is.legal"})
    EXPECT_TRUE(SemVer::parse(good).has_value()) << good;
}

}  // namespace
}  // namespace ovrix
