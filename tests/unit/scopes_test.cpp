/*
 * These tests cover the checks that decide which URLs and file paths a command may use, from the
 * glob matcher up to narrow_arguments, which applies a scope to a command's JSON arguments. Most
 * scopes are taken from main_capability(), so an edit to that table can change the results here.
 * The path tests build a real directory tree with links leading in and out of a home folder and
 * pass its locations in as ScopeDirs. A successful check returns the normalised URL or resolved
 * path, and the tests compare that result as well as the verdict.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "capabilities/access_table.h"
#include "platform/bridge/scopes.h"

namespace ovrix {
namespace {

namespace fs = std::filesystem;

TEST(ScopeGlob, Patterns) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"https://**", "https://a.example/x/y?z", true},
      {"https://**", "https://", true},
      {"https://**", "http://a", false},
      {"/home/u/**", "/home/u/a/b/c", true},
      {"/home/u/**", "/home/u", false},
      {"/home/u/**", "/home/user/a", false},
      {"/home/u/*", "/home/u/a", true},
      {"/home/u/*", "/home/u/a/b", false},
      {"/home/u/?", "/home/u/a", true},
      {"/home/u/?", "/home/u/ab", false},
      {"a**b", "a/x/b", true},
      {"", "", true},
      {"", "x", false},
      {"**", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(scope_glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(UrlScope, OnlyHttpAndHttps) {
  const CommandScope scope = main_capability().scopes.at(kUrlScope);
  struct Case {
    const char* url;
    const char* opened;  // nullptr: refused
  } cases[] = {
      {"http://a.example", "http://a.example"},
      {"https://a.example/path?q=1#f", "https://a.example/path?q=1#f"},
      {"HTTPS://Example.COM/x", "https://Example.COM/x"},
      {"Http://a.example", "http://a.example"},
      {"  https://a.example \n", "https://a.example"},
      {"ht\ttps://a.example", "https://a.example"},
      {"https://user@a.example:8443/", "https://user@a.example:8443/"},
      {"mailto:someone@a.example", nullptr},
      {"MAILTO:someone@a.example", nullptr},
      {"tel:+8610123", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"JavaScript:alert(1)", nullptr},
      {"data:text/html,<script>x</script>", nullptr},
      {"ftp://a.example", nullptr},
      {"httpx://a.example", nullptr},
      {"https:a.example", nullptr},
      {"https:/a.example", nullptr},
      {"http://", nullptr},
      {"https:///path", nullptr},
      {"//a.example", nullptr},
      {"a.example", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto r = check_url_scope(scope, c.url);
    if (c.opened) {
      ASSERT_TRUE(r.ok()) << c.url << ": " << r.error().message;
      EXPECT_EQ(*r, c.opened);
    } else {
      ASSERT_FALSE(r.ok()) << c.url;
      // The message repeats the URL exactly as it was given, not its cleaned form.
      EXPECT_EQ(r.error().message, std::string("forbidden url: ") + c.url);
    }
  }
  EXPECT_FALSE(check_url_scope(scope, std::string("https://a\0.example", 18)).ok());
}

TEST(UrlScope, DenyEntriesWin) {
  // The first list allows and the second denies. The upper-case case below shows that the scheme
  // is normalised before the deny list is consulted.
  CommandScope scope{{{"url", "https://**"}}, {{"url", "https://blocked.example/**"}}};
  EXPECT_TRUE(check_url_scope(scope, "https://ok.example/").ok());
  EXPECT_FALSE(check_url_scope(scope, "https://blocked.example/x").ok());
  EXPECT_FALSE(check_url_scope(scope, "HTTPS://blocked.example/x").ok());
}

// Builds a fresh tree for each test, with home, outside and tmp side by side under one root, so
// that a path can leave the home without leaving the test's own files.
class PathScope : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/scope-XXXXXX";
    // g_mkdtemp writes the final name into its argument, hence the array. The root is made
    // canonical because the checks return resolved paths, which would differ from the expected
    // strings if /tmp were itself a link.
    root_ = fs::canonical(g_mkdtemp(tmpl)).string();
    home_ = root_ + "/home";
    fs::create_directories(home_ + "/sub");
    fs::create_directories(root_ + "/outside");
    fs::create_directories(root_ + "/tmp");
    std::ofstream(root_ + "/outside/secret") << "secret";
    fs::create_directory_symlink(root_ + "/outside", home_ + "/link_out");
    fs::create_directory_symlink(home_ + "/sub", home_ + "/link_in");
    // A relative target counts from the folder that holds the link, so this one leads from home to
    // its sibling outside.
    fs::create_directory_symlink("../outside", home_ + "/relative_out");
    fs::create_symlink(root_ + "/outside/secret", home_ + "/file_link");
    // The target is never created. Writing through such a link would make a new file outside the
    // home.
    fs::create_symlink(root_ + "/outside/none", home_ + "/dangling");
    fs::create_directory_symlink(home_, root_ + "/home_link");
    // These values take the place of $HOME and $TEMP in the scope's patterns, so the real user's
    // folders play no part.
    dirs_ = {{"HOME", home_}, {"TEMP", root_ + "/tmp"}};
  }
  void TearDown() override { fs::remove_all(root_); }

  const CommandScope& scope() const { return scope_; }

  CommandScope scope_ = main_capability().scopes.at(kFileScope);
  std::string root_, home_;
  ScopeDirs dirs_;
};

// Links and ".." are resolved before the result is compared with the allowed folders. For example,
// link_in/d.txt becomes home/sub/d.txt and passes, while missing/../link_out/x returns to home,
// follows link_out to outside/x and is refused.
TEST_F(PathScope, InsideTheDirectoriesAfterResolving) {
  struct Case {
    std::string path;
    std::string written;  // empty: refused
  } cases[] = {
      {home_ + "/a.txt", home_ + "/a.txt"},
      {home_ + "/./sub/../a.txt", home_ + "/a.txt"},
      {home_ + "//sub///b.txt", home_ + "/sub/b.txt"},
      {home_ + "/new/dir/c.txt", home_ + "/new/dir/c.txt"},  // folders that do not exist yet
      {home_ + "/link_in/d.txt", home_ + "/sub/d.txt"},      // a link that stays inside
      {root_ + "/tmp/e.txt", root_ + "/tmp/e.txt"},
      {root_ + "/home_link/f.txt", home_ + "/f.txt"},  // the home reached through a link
      {home_ + "/../etc/passwd", ""},                  // "$HOME/../etc/passwd"
      {home_ + "/../outside/x", ""},
      {home_ + "/link_out/x", ""},  // a link inside the home pointing out
      {home_ + "/relative_out/x", ""},
      {home_ + "/file_link", ""},              // the file itself is a link pointing out
      {home_ + "/dangling", ""},               // would create a file outside
      {home_ + "/missing/../link_out/x", ""},  // ".." back into an existing link
      {home_ + "/sub/../../outside/secret", ""},
      {home_, ""},  // the directory itself is not below it
      {home_ + "/..", ""},
      {"/etc/passwd", ""},
      {"/", ""},
      {"relative/a.txt", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto r = check_path_scope(scope(), dirs_, c.path);
    if (!c.written.empty()) {
      ASSERT_TRUE(r.ok()) << c.path << ": " << r.error().message;
      EXPECT_EQ(*r, c.written) << c.path;
    } else {
      ASSERT_FALSE(r.ok()) << c.path << " -> " << *r;
      EXPECT_EQ(r.error().message, "forbidden path: " + c.path);
    }
  }
  // The secret still begins with its first letter, so none of the checks truncated the file that
  // the links point to.
  EXPECT_EQ(std::ifstream(root_ + "/outside/secret").rdbuf()->sgetc(), 's');
}

TEST_F(PathScope, AnotherUsersLinkInASharedStickyDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to give files to other users";
  // A shared temporary directory (sticky, writable by all) owned by root.
  std::string shared = root_ + "/tmp/shared";
  fs::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  std::ofstream(home_ + "/.bashrc") << "rc";
  // lchown changes the owner of the link itself, where chown would follow it and change .bashrc.
  // An ASSERT that fails in here leaves only the lambda, not the test.
  auto plant = [&](const std::string& name, uid_t owner) {
    fs::create_symlink(home_ + "/.bashrc", shared + "/" + name);
    ASSERT_EQ(lchown((shared + "/" + name).c_str(), owner, owner), 0);
  };
  // The number only has to differ from the effective user, which is 0 once the skip above has been
  // passed.
  plant("theirs.txt", 4242);
  plant("ours.txt", geteuid());
  // The target lies inside the home and would be allowed by itself, so the refusal comes from who
  // owns the link. The next line shows that the rule belongs to resolve_path and holds without a
  // scope.
  EXPECT_FALSE(check_path_scope(scope(), dirs_, shared + "/theirs.txt"));
  EXPECT_FALSE(resolve_path(shared + "/theirs.txt"));
  EXPECT_EQ(*check_path_scope(scope(), dirs_, shared + "/ours.txt"), home_ + "/.bashrc");
  // A link of the directory's owner is theirs to make; and a directory that
  // is not sticky is not shared in that way.
  ASSERT_EQ(chown(shared.c_str(), 4242, 4242), 0);
  // Directory and link now have the same owner, 4242, so the same link is followed although the
  // sticky bit is still set.
  EXPECT_EQ(*resolve_path(shared + "/theirs.txt"), home_ + "/.bashrc");
  ASSERT_EQ(chown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  EXPECT_EQ(*resolve_path(shared + "/theirs.txt"), home_ + "/.bashrc");
  // A chain through another user's link is refused at that link.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // The first link sits in the home, so a check of that link alone would miss the one it leads to.
  fs::create_symlink(shared + "/theirs.txt", home_ + "/via");
  EXPECT_FALSE(resolve_path(home_ + "/via"));
}

TEST_F(PathScope, MissingDirectoriesAndDenyEntries) {
  ScopeDirs only_temp{{"TEMP", root_ + "/tmp"}};
  EXPECT_FALSE(check_path_scope(scope(), only_temp, home_ + "/a.txt").ok());  // no $HOME: nothing below it
  CommandScope with_deny = scope();
  // Deny patterns expand $HOME just as the allowed ones do.
  with_deny.deny.push_back({"path", "$HOME/sub/**"});
  EXPECT_TRUE(check_path_scope(with_deny, dirs_, home_ + "/a.txt").ok());
  EXPECT_FALSE(check_path_scope(with_deny, dirs_, home_ + "/sub/a.txt").ok());
  EXPECT_FALSE(check_path_scope(with_deny, dirs_, home_ + "/link_in/a.txt").ok());  // the link resolves into it
}

TEST_F(PathScope, DirectoryNamesAreLiteral) {
  // The star is part of the folder's name. Read as a wildcard after $HOME is expanded, it would
  // also let in the sibling weXird tested below.
  fs::create_directories(root_ + "/we*ird");
  ScopeDirs dirs{{"HOME", root_ + "/we*ird"}};
  EXPECT_TRUE(check_path_scope(scope(), dirs, root_ + "/we*ird/a").ok());
  fs::create_directories(root_ + "/weXird");
  EXPECT_FALSE(check_path_scope(scope(), dirs, root_ + "/weXird/a").ok());
}

// Going above the root stays at the root. Folders that do not exist are no error, and ".." simply
// drops the name before it, so x disappears from the last path.
TEST(ResolvePath, RelativeIsAnError) {
  EXPECT_FALSE(resolve_path("a/b").ok());
  EXPECT_EQ(*resolve_path("/"), "/");
  EXPECT_EQ(*resolve_path("/../.."), "/");
  EXPECT_EQ(*resolve_path("/no-such-dir-ovrix/x/../y"), "/no-such-dir-ovrix/y");
}

TEST(UserScopeDirs, FromGlib) {
  ScopeDirs dirs = user_scope_dirs();
  ASSERT_TRUE(dirs.contains("HOME"));
  EXPECT_EQ(dirs["HOME"], g_get_home_dir());
  ASSERT_TRUE(dirs.contains("TEMP"));
  EXPECT_EQ(dirs["TEMP"], g_get_tmp_dir());
}

}  // namespace
}  // namespace ovrix

namespace ovrix {
namespace {

// narrow_arguments replaces the value in the JSON with the checked form, so the operation cannot
// end up using a different spelling from the one that was approved.
TEST_F(PathScope, ArgumentsAreNarrowedBeforeTheOperation) {
  AccessTable table = main_capability();
  nlohmann::json open{{"url", " HTTPS://a.example/x "}};
  ASSERT_TRUE(narrow_arguments(table.scopes.at(kUrlScope), dirs_, open).ok());
  EXPECT_EQ(open["url"], "https://a.example/x");  // the operation gets what was checked

  // link_in leads to home/sub, whose parent is home, so the path comes out as home/a.txt.
  nlohmann::json write{{"path", home_ + "/link_in/../a.txt"}};
  ASSERT_TRUE(narrow_arguments(table.scopes.at(kFileScope), dirs_, write).ok());
  EXPECT_EQ(write["path"], home_ + "/a.txt");

  // A missing value or one of the wrong type is reported as invalid arguments, while a well-formed
  // value outside the scope is reported as forbidden.
  struct Case {
    int scope;
    nlohmann::json args;
    std::string error;
  } refused[] = {
      {kUrlScope, {{"url", "mailto:x@a.example"}}, "forbidden url: mailto:x@a.example"},
      {kUrlScope, nlohmann::json::object(), "invalid arguments: no url"},
      {kUrlScope, {{"url", 42}}, "invalid arguments: no url"},
      {kFileScope, {{"path", home_ + "/link_out/x"}}, "forbidden path: " + home_ + "/link_out/x"},
      {kFileScope, {{"path", nullptr}}, "invalid arguments: no path"},
  };
  // The cases are taken by non-const reference because narrow_arguments may write to the JSON it
  // is given.
  for (auto& c : refused) {
    auto r = narrow_arguments(table.scopes.at(c.scope), dirs_, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_EQ(r.error().message, c.error);
  }
}

}  // namespace
}  // namespace ovrix
