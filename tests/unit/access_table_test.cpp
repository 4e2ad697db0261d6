/*
 * These tests pin the table that decides which service operations the page may call.
 * main_capability() builds the table, keyed by service and operation, and each grant names its
 * windows, whether the local page may use it and an optional scope number that leads to path or
 * URL patterns. The first tests read the table directly, and the last two pass callers through
 * check_access(), which returns the grant or an error. Adding or removing a grant means changing
 * the counts here as well.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "capabilities/access_table.h"

namespace ovrix {
namespace {

// The counts are compared as a whole map, so a service that is new to the table fails just like
// one with a wrong count. The per-service numbers add up to the 143 checked below.
TEST(AccessTable, GrantsPerService) {
  const std::map<std::string, size_t> expected = {
      {"app", 8},    {"autostart", 3}, {"clipboard", 1},     {"dialog", 3}, {"event", 4}, {"fs", 12},
      {"image", 5},  {"menu", 22},     {"notification", 16}, {"opener", 1}, {"path", 8},  {"resources", 1},
      {"store", 14}, {"tray", 12},     {"webview", 4},       {"window", 29}};
  std::map<std::string, size_t> counted;
  AccessTable table = main_capability();
  // op is the pair of service and operation. The map starts a new service at zero, so the first
  // grant counts as 1.
  for (const auto& [op, grant] : table.allowed) ++counted[op.first];
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(table.allowed.size(), 143u);
}

TEST(AccessTable, EveryEntryIsForTheMainWindowAndTheLocalPage) {
  for (const auto& [op, grant] : main_capability().allowed) {
    // The whole list is compared, so a second window label beside "main" would fail as well.
    EXPECT_EQ(grant.windows, std::vector<std::string>{"main"}) << op.first << "." << op.second;
    EXPECT_TRUE(grant.local_origin) << op.first << "." << op.second;
  }
}

// The loop refuses whole services by name. The checks after it name single operations of services
// that do have other grants, such as webview and clipboard.
TEST(AccessTable, NothingForTheServicesNativeCodeDrives) {
  AccessTable table = main_capability();
  for (const auto& [op, grant] : table.allowed) {
    EXPECT_NE(op.first, "global_shortcut");
    EXPECT_NE(op.first, "process");
    EXPECT_NE(op.first, "updater");
    EXPECT_NE(op.first, "window_state");
  }
  EXPECT_FALSE(table.allowed.contains({"webview", "clear_all_browsing_data"}));
  // The window only moves and toggles maximized.
  for (const char* op : {"set_size", "close", "destroy", "hide", "set_fullscreen", "maximize", "set_position"})
    EXPECT_FALSE(table.allowed.contains({"window", op})) << op;
  EXPECT_FALSE(table.allowed.contains({"opener", "reveal_item_in_dir"}));
  EXPECT_FALSE(table.allowed.contains({"clipboard", "read_text"}));
}

// Only grants with a scope number are collected, so this also proves that no other operation has
// one. The three fs operations share scope 2, and a change to its patterns affects all of them.
TEST(AccessTable, ScopedOperationsAndScopes) {
  AccessTable table = main_capability();
  std::map<std::string, int> scoped;
  for (const auto& [op, grant] : table.allowed)
    if (grant.scope) scoped[op.first + "." + op.second] = *grant.scope;
  EXPECT_EQ(scoped, (std::map<std::string, int>{
                        {"opener.open_url", 1}, {"fs.open", 2}, {"fs.write", 2}, {"fs.write_file", 2}}));

  // Checked before the [] lookups, which on a standard map would add an empty entry for a missing
  // number and hide the loss.
  ASSERT_TRUE(table.scopes.contains(1));
  std::set<std::string> urls;
  // Kind and pattern are joined into one text and put in a set, so the order of the entries in the
  // table does not matter.
  for (const auto& e : table.scopes[1].allow) urls.insert(e.key + " " + e.pattern);
  EXPECT_EQ(urls, (std::set<std::string>{"url http://**", "url https://**"}));
  EXPECT_TRUE(table.scopes[1].deny.empty());

  ASSERT_TRUE(table.scopes.contains(2));
  std::set<std::string> paths;
  for (const auto& e : table.scopes[2].allow) paths.insert(e.key + " " + e.pattern);
  EXPECT_EQ(paths, (std::set<std::string>{"path $HOME/**", "path $DOWNLOAD/**", "path $DESKTOP/**", "path $DOCUMENT/**",
                                          "path $TEMP/**"}));
  EXPECT_TRUE(table.scopes[2].deny.empty());
  EXPECT_EQ(table.scopes.size(), 2u);

  // The size is checked before ["fs"] is looked up, since the lookup itself could add the entry.
  ASSERT_EQ(table.global_scopes.size(), 1u);
  EXPECT_TRUE(table.global_scopes["fs"].allow.empty());
  EXPECT_TRUE(table.global_scopes["fs"].deny.empty());
}

// A call passes only if the operation is granted, the window matches and the origin is accepted;
// the "store.get" rows change one of these at a time.
TEST(AccessTable, CheckAccess) {
  AccessTable table = main_capability();
  struct Case {
    const char* service;
    const char* operation;
    const char* window;
    bool local;
    bool allowed;
  } cases[] = {
      {"store", "get", "main", true, true},
      {"opener", "open_url", "main", true, true},
      {"window", "start_dragging", "main", true, true},
      {"store", "get", "main", false, false},  // another origin, or the window left the console
      {"store", "get", "other", true, false},  // another window
      {"store", "get", "", true, false},       // no window of ours
      {"webview", "clear_all_browsing_data", "main", true, false},
      {"window", "set_size", "main", true, false},
      {"process", "exit", "main", true, false},
      {"global_shortcut", "register", "main", true, false},
      {"fs", "scope_app_dirs", "main", true, false},  // names a scope set, grants nothing
      {"fs", "scope_app_dirs_recursive", "main", true, false},
      {"", "", "main", true, false},
  };
  for (const auto& c : cases) {
    auto r = check_access(table, c.service, c.operation, Caller{c.window, c.local});
    EXPECT_EQ(r.ok(), c.allowed) << c.service << "." << c.operation << " from " << c.window;
    if (!c.allowed) {
      // The message is the same for each cause of refusal and names only the operation. With both
      // names empty it is "not allowed: .".
      EXPECT_EQ(r.error().message, std::string("not allowed: ") + c.service + "." + c.operation);
    }
  }
  // Success hands back the grant itself, so the caller can read the scope number and apply its
  // patterns to the arguments.
  auto scoped = check_access(table, "fs", "write_file", Caller{"main", true});
  ASSERT_TRUE(scoped.ok());
  EXPECT_EQ((*scoped)->scope, 2);
}

// The table is built by hand because the main grants name a plain "main". Here "pop-*" matches
// "pop-1" but not "main", and this grant also accepts a caller that is not local.
TEST(AccessTable, WindowPatternsAreGlobs) {
  AccessTable table;
  table.allowed[{"app", "get_name"}] = AllowedCommand{{"pop-*"}, false, std::nullopt, true};
  EXPECT_TRUE(check_access(table, "app", "get_name", Caller{"pop-1", false}).ok());
  EXPECT_FALSE(check_access(table, "app", "get_name", Caller{"main", false}).ok());
}

}  // namespace
}  // namespace ovrix
