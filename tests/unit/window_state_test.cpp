/*
 * Checks the pure helpers behind window restoring, single-instance naming and colour preference
 * with plain values, so no display, bus or file on disk is needed. Window states go to JSON text
 * and back, with damaged entries dropped one by one. Saved positions and sizes are then checked
 * against made-up monitor layouts. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/window/color_scheme.h"
#include "platform/window/single_instance.h"
#include "platform/window/window_state.h"

namespace ovrix {
namespace {

TEST(WindowStateFile, WritesEveryFieldPrettyPrintedInOrder) {
  WindowStates states;
  // Neighbouring values differ, so two adjacent fields swapped in the writer would change the
  // expected text.
  states["main"] = WindowState{1500, 950, 30, -20, 40, 50, true, false, true, false};
  EXPECT_EQ(serialize_window_states(states),
            "{\n"
            "  \"main\": {\n"
            "    \"width\": 1500,\n"
            "    \"height\": 950,\n"
            "    \"x\": 30,\n"
            "    \"y\": -20,\n"
            "    \"prev_x\": 40,\n"
            "    \"prev_y\": 50,\n"
            "    \"maximized\": true,\n"
            "    \"visible\": false,\n"
            "    \"decorated\": true,\n"
            "    \"fullscreen\": false\n"
            "  }\n"
            "}");
  EXPECT_EQ(serialize_window_states({}), "{}");
}

TEST(WindowStateFile, ReadsBackWhatItWrites) {
  WindowStates states;
  states["main"] = WindowState{1440, 900, 0, 0, 0, 0, false, true, true, false};
  // Covers a key with a space and negative coordinates, as on a monitor left of the primary one;
  // visible, decorated and fullscreen are the reverse of the first entry.
  states["other window"] = WindowState{800, 600, -1920, 100, -1900, 120, false, false, false, true};
  EXPECT_EQ(parse_window_states(serialize_window_states(states)), states);
}

TEST(WindowStateFile, LeavesOutBrokenEntriesAndReadsNothingFromNonsense) {
  const std::string good =
      R"({"width":1300,"height":800,"x":5,"y":6,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,)"
      R"("decorated":true,"fullscreen":false})";
  // Each bad entry breaks one rule: a missing number, a string for a number, 0 for a flag, a width
  // too large for int, and an array for an object. One of them must cost only itself, not the
  // whole file.
  auto states = parse_window_states(
      R"({"main":)" + good +
      R"(,"no_width":{"height":800,"x":5,"y":6,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false},)"
      R"("text_width":{"width":"1300","height":800,"x":5,"y":6,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false},)"
      R"("number_flag":{"width":1300,"height":800,"x":5,"y":6,"prev_x":5,"prev_y":6,"maximized":0,"visible":true,"decorated":true,"fullscreen":false},)"
      R"("huge":{"width":1e20,"height":800,"x":5,"y":6,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false},)"
      R"("array":[1,2]})");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states["main"], (WindowState{1300, 800, 5, 6, 5, 6, false, true, true, false}));

  for (const char* text : {"", "[]", "null", "{", "not json", "\"main\""})
    EXPECT_TRUE(parse_window_states(text).empty()) << text;
  // Usable or not: nothing is read from a file nested past the bound.
  const std::string deep = R"({"main":)" + good.substr(0, good.size() - 1) + R"(,"x2":)" + std::string(100000, '[') +
                           std::string(100000, ']') + "}}";
  // The text is well-formed JSON: substr drops the entry's closing brace so that x2 fits inside,
  // and the final braces close both objects. Only the depth can therefore cause the refusal.
  EXPECT_EQ(read_window_states(deep), std::nullopt);
  // An empty object is a readable file with no windows, which differs from nullopt for unreadable
  // text; parse_window_states returns an empty map for both.
  EXPECT_EQ(read_window_states("{}"), WindowStates{});
  EXPECT_EQ(read_window_states("[]"), std::nullopt);
}

TEST(WindowStateFile, PositionMustLieOnAMonitor) {
  const std::vector<MonitorArea> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    int x, y;
    bool on;
  } cases[] = {
      {0, 0, true},
      {1919, 1079, true},
      {1920, 0, true},
      {3199, 1023, true},
      {3200, 0, false},
      {1920, 1024, false},
      {-1, 0, false},
      {0, -1, false},
      {2500, 1050, false},  // below the smaller second
                            // monitor
      {100, 1080, false},
  };
  // Right and bottom edges are exclusive: 1920 + 1280 = 3200 is already outside, 3199 is inside.
  // The point (2500, 1050) lies within the 3200x1080 bounding box but on neither monitor, so each
  // monitor has to be tested separately.
  for (const auto& c : cases) EXPECT_EQ(position_on_monitors(c.x, c.y, two), c.on) << c.x << "," << c.y;
  EXPECT_FALSE(position_on_monitors(0, 0, {}));
  // A zero-sized area contains nothing, not even its own origin.
  EXPECT_FALSE(position_on_monitors(0, 0, {{0, 0, 0, 0}}));
  EXPECT_TRUE(position_on_monitors(-1000, 10, {{-1280, 0, 1280, 1024}}));
}

TEST(WindowStateFile, SavedSizesAreFittedIntoTheWorkAreaOfTheirMonitor) {
  // A primary monitor with a 32-pixel panel, and a smaller one to its right.
  const std::vector<Monitor> two = {{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}, true},
                                    {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, false}};
  struct Case {
    int width, height, x, y;
    std::pair<int, int> fitted;
  } cases[] = {
      {1440, 900, 100, 100, {1440, 900}},          // fits: unchanged
      {100000, 100000, 100, 100, {1920, 1048}},    // the primary's work area
      {100000, 100000, 2000, 10, {1280, 1024}},    // the second monitor's
      {100000, 100000, 9000, 9000, {1920, 1048}},  // off every monitor: the primary's
      {1600, 1100, 1920, 0, {1280, 1024}},        {1920, 1048, 0, 0, {1920, 1048}},
  };
  // Width and height are limited independently: 1600x1100 at (1920, 0) belongs to the second
  // monitor and becomes 1280x1024. On the primary the height limit is 1080 - 32 = 1048.
  for (const auto& c : cases)
    EXPECT_EQ(fit_to_work_area(c.width, c.height, c.x, c.y, two), c.fitted) << c.width << "x" << c.height;
  // With no monitors there is nothing to fit to, so the size comes back unchanged.
  EXPECT_EQ(fit_to_work_area(100000, 5, 0, 0, {}), std::make_pair(100000, 5));
  // No primary: the first; a monitor without a work area: its whole area.
  EXPECT_EQ(fit_to_work_area(5000, 5000, -50, -50, {{{0, 0, 800, 600}, {0, 0, 0, 0}, false}}),
            std::make_pair(800, 600));
}

TEST(SingleInstanceNames, AreValidDBusNamesDerivedFromTheIdentifier) {
  auto n = single_instance_names("cn.quelt.ovrix");
  EXPECT_EQ(n.bus_name, "cn.quelt.ovrix.SingleInstance");
  EXPECT_EQ(n.object_path, "/cn/quelt/ovrix/SingleInstance");
  EXPECT_EQ(n.interface, "cn.quelt.ovrix.SingleInstance");
  EXPECT_EQ(n.method, "HandOver");
  // These identifiers include a hyphen, an element starting with a digit, a name without a dot and
  // an empty element, which D-Bus interface names do not allow as they stand.
  for (const char* id : {"cn.quelt.ovrix", "com.example.my-app", "org.1up.game", "single", "a..b"}) {
    auto m = single_instance_names(id);
    // g_dbus_is_name also accepts unique names such as ":1.42", hence the second check.
    EXPECT_TRUE(g_dbus_is_name(m.bus_name.c_str()) && !g_dbus_is_unique_name(m.bus_name.c_str())) << id;
    EXPECT_TRUE(g_dbus_is_interface_name(m.interface.c_str())) << id;
    EXPECT_TRUE(g_variant_is_object_path(m.object_path.c_str())) << id;
    EXPECT_TRUE(g_dbus_is_member_name(m.method.c_str())) << id;
  }
  EXPECT_NE(single_instance_names("com.example.a-b").bus_name, single_instance_names("com.example.other").bus_name);
}

TEST(ColorScheme, DarkLightOrNoPreference) {
  EXPECT_EQ(prefer_dark_for(1), std::optional<bool>(true));
  // Light is a stated choice, so it must be an optional holding false; nullopt is kept for no
  // preference and for unknown values such as 7.
  EXPECT_EQ(prefer_dark_for(2), std::optional<bool>(false));
  EXPECT_EQ(prefer_dark_for(0), std::nullopt);
  EXPECT_EQ(prefer_dark_for(7), std::nullopt);
}

}  // namespace
}  // namespace ovrix
