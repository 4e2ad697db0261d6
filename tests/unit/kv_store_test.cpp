#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "platform/kv_store.h"

namespace ovrix {
namespace {

namespace fs = std::filesystem;

class KvStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvstore-XXXXXX";
    dir_ = g_mkdtemp(tmpl);
    path_ = dir_ + "/sub/settings.json";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& text) {
    fs::create_directories(fs::path(path_).parent_path());
    std::ofstream(path_) << text;
  }
  std::string read() const { return read(path_); }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_, path_;
};

TEST(KvStoreFormat, Serialisation) {
  EXPECT_EQ(serialize_store(nlohmann::json::object()), "{}");
  EXPECT_EQ(serialize_store({{"server_addr", "https://a.example"}}), "{\n  \"server_addr\": \"https://a.example\"\n}");
  std::string two = serialize_store({{"a", 1}, {"b", "中文"}});
  EXPECT_EQ(two, "{\n  \"a\": 1,\n  \"b\": \"中文\"\n}");
  EXPECT_NE(two.back(), '\n');
}

TEST(KvStoreFormat, ParseAnythingButAnObjectAsEmpty) {
  for (const char* text : {"", "[]", "null", "42", "\"x\"", "{", "not json", "{\"a\":1} trailing"})
    EXPECT_EQ(parse_store(text), nlohmann::json::object()) << text;
  EXPECT_EQ(parse_store("{\"a\": [1, 2]}")["a"].size(), 2u);
}

TEST_F(KvStoreTest, MissingOrMalformedFileStartsEmptyAndIsLeftAlone) {
  {
    KvStore s(path_, std::chrono::milliseconds(100));
    EXPECT_EQ(s.length(), 0u);
  }
  EXPECT_FALSE(fs::exists(path_));
  write("[]");
  {
    KvStore s(path_, std::chrono::milliseconds(100));
    EXPECT_EQ(s.length(), 0u);
  }
  EXPECT_EQ(read(), "[]");
}

TEST_F(KvStoreTest, TwoChangesWithinTheDelayGiveOneWriteWithBoth) {
  // A delay far longer than the gap between the changes, however busy the
  // machine is (the program's own is 100 ms).
  const auto delay = std::chrono::milliseconds(1500);
  KvStore s(path_, delay);
  s.set("shortcut", "CmdOrCtrl+Shift+J");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  s.set("sound_volume", 50);
  EXPECT_FALSE(fs::exists(path_));
  for (int i = 0; i < 1000 && s.writes() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(delay + std::chrono::milliseconds(100));
  EXPECT_EQ(s.writes(), 1);
  auto j = nlohmann::json::parse(read());
  EXPECT_EQ(j["shortcut"], "CmdOrCtrl+Shift+J");
  EXPECT_EQ(j["sound_volume"], 50);
}

TEST_F(KvStoreTest, UnknownMembersAreKeptAndWrittenBack) {
  write("{\"server_addr\": \"https://x.example\", \"hand_added\": {\"k\": [1]}}");
  KvStore s(path_, std::chrono::milliseconds(100));
  s.set("sound_volume", 80);
  ASSERT_TRUE(s.save().ok());
  auto j = nlohmann::json::parse(read());
  EXPECT_EQ(j["hand_added"], nlohmann::json({{"k", {1}}}));
  EXPECT_EQ(j["server_addr"], "https://x.example");
  EXPECT_EQ(j["sound_volume"], 80);
}

TEST_F(KvStoreTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  write("{\"a\": 1}");
  KvStore s(path_, std::chrono::milliseconds(100));
  EXPECT_TRUE(s.remove("a"));
  ASSERT_TRUE(s.save().ok());
  EXPECT_EQ(read(), "{}");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(fs::path(path_).parent_path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(KvStoreTest, FailedWriteKeepsTheMembers) {
  std::ofstream(dir_ + "/blocker") << "file";
  KvStore s(dir_ + "/blocker/settings.json", std::chrono::milliseconds(100));
  s.set("a", 1);
  EXPECT_FALSE(s.save().ok());
  EXPECT_EQ(s.get("a"), nlohmann::json(1));
}

TEST_F(KvStoreTest, AnUnusableFileIsKeptAsBadBeforeTheFirstSave) {
  for (const char* text : {"{\"server_addr\": \"https://x.example\", \"shortcut\": \"Ctrl+J\"", "[]", "\xff{}"}) {
    write(text);
    KvStore s(path_, std::chrono::milliseconds(100));
    EXPECT_EQ(s.length(), 0u);
    s.set("server_addr", "https://new.example");
    ASSERT_TRUE(s.save().ok());
    EXPECT_EQ(nlohmann::json::parse(read())["server_addr"], "https://new.example");
    EXPECT_EQ(read(path_ + ".bad"), text) << "the newest unusable file is kept";
    // Only the first save keeps it: later ones replace the good file.
    s.set("sound_volume", 5);
    ASSERT_TRUE(s.save().ok());
    EXPECT_EQ(read(path_ + ".bad"), text);
  }
}

TEST_F(KvStoreTest, AGoodOrEmptyFileIsNotKept) {
  for (const char* text : {"{\"a\": 1}", ""}) {
    write(text);
    KvStore s(path_, std::chrono::milliseconds(100));
    s.set("b", 2);
    ASSERT_TRUE(s.save().ok());
    EXPECT_FALSE(fs::exists(path_ + ".bad")) << text;
  }
}

TEST_F(KvStoreTest, OpeningRemovesTemporariesOfAnInterruptedSave) {
  write("{\"a\": 1}");
  std::string stale = fs::path(path_).parent_path() / ".settings.json.Qw12Er";
  std::ofstream(stale) << "{\"half";
  KvStore s(path_, std::chrono::milliseconds(100));
  EXPECT_EQ(s.get("a"), nlohmann::json(1));
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(KvStoreTest, AFileThatIsNotSmallIsReadOffTheOpeningThread) {
  // A pipe stands for a file too large to read at once: the constructor
  // returns without reading it, and the first use waits for the contents.
  fs::create_directories(fs::path(path_).parent_path());
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  KvStore s(path_, std::chrono::milliseconds(100));
  EXPECT_FALSE(s.ready());
  std::thread writer([this] { std::ofstream(path_) << "{\"shortcut\": \"Alt+K\"}"; });
  EXPECT_EQ(s.get("shortcut"), nlohmann::json("Alt+K"));
  EXPECT_TRUE(s.ready());
  writer.join();
}

TEST(KvStores, OneInstancePerPath) {
  KvStores stores;
  auto a = stores.open("/tmp/kvstores-test/a.json");
  auto b = stores.open("/tmp/kvstores-test/a.json");
  auto c = stores.open("/tmp/kvstores-test/c.json");
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
}

TEST(AppDirs, XdgWhenAbsoluteElseHome) {
  const char* saved_home = g_getenv("HOME");
  std::string home = saved_home ? saved_home : "";
  g_setenv("HOME", "/home/agent", TRUE);
  g_setenv("XDG_DATA_HOME", "/data", TRUE);
  EXPECT_EQ(*app_data_dir("cn.quelt.ovrix"), "/data/cn.quelt.ovrix");
  g_setenv("XDG_DATA_HOME", "relative/dir", TRUE);
  EXPECT_EQ(*app_data_dir("cn.quelt.ovrix"), "/home/agent/.local/share/cn.quelt.ovrix");
  g_unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(*app_data_dir("cn.quelt.ovrix"), "/home/agent/.local/share/cn.quelt.ovrix");
  g_setenv("XDG_CONFIG_HOME", "", TRUE);
  EXPECT_EQ(*app_config_dir("cn.quelt.ovrix"), "/home/agent/.config/cn.quelt.ovrix");
  g_unsetenv("XDG_CONFIG_HOME");
  if (!home.empty()) g_setenv("HOME", home.c_str(), TRUE);
}

}  // namespace
}  // namespace ovrix
