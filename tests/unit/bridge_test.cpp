// The pure parts of the page bridge and its services: request paths, error
// statuses, event names, store names, the autostart entry, notification bodies.
#include <glib.h>
#include <gtest/gtest.h>

#include "platform/bridge/command_bridge.h"
#include "platform/bridge/event_bus.h"
#include "platform/desktop/autostart.h"
#include "platform/desktop/notifications.h"
#include "platform/store/kv_store_service.h"

namespace ovrix {
namespace {

// A path is exactly a service and an operation, each non-empty. Capitals, dots, hyphens and
// percent escapes are refused and not decoded, so "/store/get%20" cannot become another spelling
// of a known operation.
TEST(IpcPath, ServiceAndOperation) {
  auto t = parse_ipc_path("/store/get");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->service, "store");
  EXPECT_EQ(t->operation, "get");
  EXPECT_EQ(parse_ipc_path("/fs/write_file")->operation, "write_file");
  for (const char* bad : {"", "/", "/store", "/store/", "//get", "/store/get/x", "store/get", "/Store/get",
                          "/store/get%20", "/st.ore/get", "/../get", "/store/ge-t"})
    EXPECT_FALSE(parse_ipc_path(bad).has_value()) << bad;
}

// The status is chosen from how the message begins, so that wording is part of the contract: "not
// allowed: ", as check_access() writes it, becomes 403. A message with no known beginning gives
// 500.
TEST(IpcPath, ErrorStatus) {
  EXPECT_EQ(ipc_error_status("not allowed: webview.clear_all_browsing_data"), 403);
  EXPECT_EQ(ipc_error_status("forbidden path: /etc/passwd"), 403);
  EXPECT_EQ(ipc_error_status("forbidden url: mailto:x"), 403);
  EXPECT_EQ(ipc_error_status("no user gesture: https://example.org/"), 403);
  EXPECT_EQ(ipc_error_status("unsupported: menu.popup"), 501);
  EXPECT_EQ(ipc_error_status("invalid arguments: not a JSON object"), 400);
  EXPECT_EQ(ipc_error_status("cannot write /x: disk full"), 500);
}

// Allowed are letters and digits of any script and the signs - / : and _. The text has to be valid
// UTF-8.
TEST(EventNames, Rule) {
  struct Case {
    // A std::string and not a char pointer, so that the row with a zero byte keeps all three
    // bytes; a pointer would end at "a", which is a valid name.
    std::string name;
    bool valid;
  } cases[] = {
      {"app:unread", true},
      {"tray:set-availability", true},
      {"update:ready", true},
      {"a/b_c-d:e", true},
      {"事件:新消息", true},  // letters outside ASCII
      {"app:١٢", true},       // digits outside ASCII
      {"Über:x", true},
      {"", false},
      {"app unread", false},
      {"app.unread", false},
      {"app:unread!", false},
      {"app*", false},
      {"app:\"x\"", false},
      {"a\nb", false},
      {"\xff\xfe", false},  // not UTF-8
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(EventBus::valid_name(c.name), c.valid) << c.name;
}

// Listening and both ways of emitting check the name themselves. A listener runs during emit(),
// which is why heard can be read straight afterwards.
TEST(EventNames, InvalidNamesFailToListenAndEmit) {
  EventBus bus;
  EXPECT_FALSE(bus.listen("bad name", [](const std::string&) {}).ok());
  EXPECT_FALSE(bus.emit("bad name", "null").ok());
  EXPECT_FALSE(bus.emit_to("main", "bad name", "null").ok());
  std::string heard;
  ASSERT_TRUE(bus.listen("app:lang", [&](const std::string& p) { heard = p; }).ok());
  ASSERT_TRUE(bus.emit("app:lang", "\"en\"").ok());
  EXPECT_EQ(heard, "\"en\"");  // the JSON text unchanged
}

// The name is normalized first: "./" and doubled slashes disappear. Names that climb with "..",
// absolute names and names that leave no file, such as "" and ".", are refused.
TEST(StoreNames, StayInsideTheDataDirectory) {
  struct Case {
    const char* name;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"settings.json", "/data/cn.quelt.ovrix/settings.json"},
      {"./settings.json", "/data/cn.quelt.ovrix/settings.json"},
      {"stores//a.json", "/data/cn.quelt.ovrix/stores/a.json"},
      {"../settings.json", nullptr},
      {"a/../../b.json", nullptr},
      {"/etc/passwd", nullptr},
      {"", nullptr},
      {".", nullptr},
  };
  for (const auto& c : cases) {
    auto r = store_file("/data", "cn.quelt.ovrix", c.name);
    if (c.path) {
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ(r->path(), c.path);
      // The data directory is kept apart as the root, although path() returns the full path.
      EXPECT_EQ(r->root, "/data");
    } else {
      EXPECT_FALSE(r.ok()) << c.name;
    }
  }
}

// Two rounds of escaping apply. Inside quotes '$' becomes \$, and then the backslash is doubled
// for the entry file, giving \\$; a backslash in the path therefore ends up as four. A percent
// sign is doubled because Exec reads it as a field code, and that alone needs no quotes.
TEST(Autostart, ExecArgument) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/ovrix-desktop", "/usr/bin/ovrix-desktop"},
      {"/opt/ov rix/ovrix-desktop", "\"/opt/ov rix/ovrix-desktop\""},
      {"/opt/100%/bin", "/opt/100%%/bin"},
      {"/opt/a$b/x", "\"/opt/a\\\\$b/x\""},
      {"/opt/a\"b/x", "\"/opt/a\\\\\"b/x\""},
      {"/opt/a\\b/x", "\"/opt/a\\\\\\\\b/x\""},
      {"/opt/a`b/x", "\"/opt/a\\\\`b/x\""},
      {"/opt/a;rm -rf/x", "\"/opt/a;rm -rf/x\""},
      {"/opt/a\nb", "\"/opt/a\\nb\""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.path), c.exec) << c.path;
}

TEST(Autostart, EntryAndFile) {
  EXPECT_EQ(autostart_entry("ov-rix", "/usr/bin/ovrix-desktop"),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=ov-rix\nExec=/usr/bin/ovrix-desktop\n"
            "Terminal=false\nStartupNotify=false\n");
  // Copied at once, since the pointer from g_getenv may no longer be valid after the environment
  // is changed. The pointer for XDG_CONFIG_HOME is later used only to tell whether it was set.
  std::string saved_home = g_getenv("HOME") ? g_getenv("HOME") : "";
  const char* saved_xdg = g_getenv("XDG_CONFIG_HOME");
  std::string xdg = saved_xdg ? saved_xdg : "";
  g_setenv("HOME", "/home/agent", TRUE);
  g_setenv("XDG_CONFIG_HOME", "/cfg", TRUE);
  EXPECT_EQ(autostart_file("ov-rix")->path(), "/cfg/autostart/ov-rix.desktop");
  // A relative directory is ignored, so the result is the same as with the variable unset: .config
  // under HOME.
  g_setenv("XDG_CONFIG_HOME", "relative", TRUE);
  EXPECT_EQ(autostart_file("ov-rix")->path(), "/home/agent/.config/autostart/ov-rix.desktop");
  g_unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(autostart_file("ov-rix")->path(), "/home/agent/.config/autostart/ov-rix.desktop");
  // Restored only if it was set before; otherwise it stays unset, as the test found it.
  if (saved_xdg) g_setenv("XDG_CONFIG_HOME", xdg.c_str(), TRUE);
  if (!saved_home.empty()) g_setenv("HOME", saved_home.c_str(), TRUE);
}

// With true the five markup characters are escaped, so the text shows as typed; with false it
// passes through unchanged. Text outside ASCII is left alone, and invalid bytes are replaced or
// dropped so that the result is valid UTF-8.
TEST(Notifications, BodyIsNeverReadAsMarkup) {
  EXPECT_EQ(notification_body("<b>hi</b> & <a href='x'>", true),
            "&lt;b&gt;hi&lt;/b&gt; &amp; &lt;a href=&apos;x&apos;&gt;");
  EXPECT_EQ(notification_body("<b>hi</b> & bye", false), "<b>hi</b> & bye");
  EXPECT_EQ(notification_body("你好 👋", true), "你好 👋");
  EXPECT_TRUE(g_utf8_validate(notification_body("bad \xff text", true).c_str(), -1, nullptr));
}

}  // namespace
}  // namespace ovrix
