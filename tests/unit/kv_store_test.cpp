#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "platform/core/background.h"
#include "platform/store/kv_store.h"

namespace ovrix {
namespace {

namespace fs = std::filesystem;

class KvStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvstore-XXXXXX";
    dir_ = g_mkdtemp(tmpl);
    file_ = UserFile{dir_, "sub/settings.json"};
    path_ = file_.path();
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& text) {
    fs::create_directories(fs::path(path_).parent_path());
    std::ofstream(path_) << text;
  }
  std::string read() const { return read(path_); }
  static size_t entries(const std::string& path) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_, path_;
  UserFile file_;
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
    KvStore s(file_, std::chrono::milliseconds(100));
    EXPECT_EQ(s.length(), 0u);
  }
  EXPECT_FALSE(fs::exists(path_));
  write("[]");
  {
    KvStore s(file_, std::chrono::milliseconds(100));
    EXPECT_EQ(s.length(), 0u);
  }
  EXPECT_EQ(read(), "[]");
}

TEST_F(KvStoreTest, TwoChangesWithinTheDelayGiveOneWriteWithBoth) {
  // A delay far longer than the gap between the changes, however busy the
  // machine is (the program's own is 100 ms).
  const auto delay = std::chrono::milliseconds(1500);
  KvStore s(file_, delay);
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
  KvStore s(file_, std::chrono::milliseconds(100));
  s.set("sound_volume", 80);
  ASSERT_TRUE(s.save().ok());
  auto j = nlohmann::json::parse(read());
  EXPECT_EQ(j["hand_added"], nlohmann::json({{"k", {1}}}));
  EXPECT_EQ(j["server_addr"], "https://x.example");
  EXPECT_EQ(j["sound_volume"], 80);
}

TEST_F(KvStoreTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  write("{\"a\": 1}");
  KvStore s(file_, std::chrono::milliseconds(100));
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
  KvStore s(UserFile{dir_, "blocker/settings.json"}, std::chrono::milliseconds(100));
  s.set("a", 1);
  EXPECT_FALSE(s.save().ok());
  EXPECT_EQ(s.get("a"), nlohmann::json(1));
}

TEST_F(KvStoreTest, AnUnusableFileIsKeptAsBadBeforeTheFirstSave) {
  for (const char* text : {"{\"server_addr\": \"https://x.example\", \"shortcut\": \"Ctrl+J\"", "[]", "\xff{}"}) {
    write(text);
    KvStore s(file_, std::chrono::milliseconds(100));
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
    KvStore s(file_, std::chrono::milliseconds(100));
    s.set("b", 2);
    ASSERT_TRUE(s.save().ok());
    EXPECT_FALSE(fs::exists(path_ + ".bad")) << text;
  }
}

TEST_F(KvStoreTest, OpeningRemovesTemporariesOfAnInterruptedSave) {
  write("{\"a\": 1}");
  std::string stale = fs::path(path_).parent_path() / ".settings.json.Qw12Er";
  std::ofstream(stale) << "{\"half";
  KvStore s(file_, std::chrono::milliseconds(100));
  EXPECT_EQ(s.get("a"), nlohmann::json(1));
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(KvStoreTest, AFileThatIsNotSmallIsReadOffTheOpeningThread) {
  // The program's background worker is kept busy, so the read of a file over
  // the inline limit waits in its queue: the constructor has returned without
  // reading it, and the first use waits for the contents.
  std::string big = "{\"shortcut\": \"Alt+K\", \"padding\": \"" + std::string(KvStore::kInlineReadLimit, 'x') + "\"}";
  write(big);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (size_t i = 0; i < kBackgroundThreads; ++i) run_in_background([released] { released.wait(); });
  KvStore s(file_, std::chrono::milliseconds(100));
  EXPECT_FALSE(s.ready());
  release.set_value();
  EXPECT_EQ(s.get("shortcut"), nlohmann::json("Alt+K"));
  EXPECT_TRUE(s.ready());
}

TEST_F(KvStoreTest, AnythingButAPlainFileIsSetAsideUnreadAndNothingWaits) {
  // A pipe would hold a reader until a writer came; a folder cannot be read.
  // Neither is read: the store is ready at once and empty.
  fs::create_directories(fs::path(path_).parent_path());
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  {
    KvStore s(file_, std::chrono::milliseconds(100));
    EXPECT_TRUE(s.ready());
    EXPECT_EQ(s.length(), 0u);
    s.set("a", 1);
    ASSERT_TRUE(s.save().ok());
    EXPECT_EQ(nlohmann::json::parse(read())["a"], 1);
    EXPECT_EQ(fs::status(path_ + ".bad").type(), fs::file_type::fifo) << "the pipe is kept aside";
  }
  fs::remove(path_);
  fs::create_directories(path_);
  KvStore s(file_, std::chrono::milliseconds(100));
  EXPECT_TRUE(s.ready());
  EXPECT_EQ(s.length(), 0u);
  EXPECT_FALSE(s.save().ok()) << "a folder is never written over";
}

TEST_F(KvStoreTest, AFileNestedTooDeepOrTooLargeIsSetAsideAndDefaultsUsed) {
  // A valid JSON object 200,000 levels deep (400 KB) under a key the shell
  // reads and under one it does not; and a file past the size limit.
  const std::string deep(200000, '[');
  const std::string deep_value = deep + std::string(200000, ']');
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"deep server_addr", "{\"server_addr\": " + deep_value + "}"},
      {"deep under another key", "{\"shortcut\": \"Alt+K\", \"other\": " + deep_value + "}"},
      {"deep and broken", "{\"server_addr\": " + deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(fs::path(path_).parent_path());
    write(c.text);
    KvStore s(file_, std::chrono::milliseconds(100));
    EXPECT_EQ(s.length(), 0u);
    EXPECT_EQ(s.get("server_addr"), std::nullopt);
    s.set("server_addr", "https://new.example");
    ASSERT_TRUE(s.save().ok());
    EXPECT_EQ(read(), "{\n  \"server_addr\": \"https://new.example\"\n}");
    EXPECT_EQ(read(path_ + ".bad"), c.text);
  }
  // Over the size limit: never read (a sparse file of that size costs no disk).
  fs::remove_all(fs::path(path_).parent_path());
  write("{\"server_addr\": \"https://x.example\"}");
  fs::resize_file(path_, KvStore::kMaxFileSize + 1);
  KvStore s(file_, std::chrono::milliseconds(100));
  EXPECT_EQ(s.length(), 0u);
  s.set("a", 1);
  ASSERT_TRUE(s.save().ok());
  EXPECT_EQ(fs::file_size(path_ + ".bad"), KvStore::kMaxFileSize + 1);
}

TEST_F(KvStoreTest, EachDamagedFileIsKeptAsideUpToABound) {
  // Every start that finds a damaged file keeps it: the newest as ".bad",
  // the ones before as ".bad.1" … and no more than kKeptUnusableFiles.
  const int kStarts = KvStore::kKeptUnusableFiles + 2;
  auto damaged = [](int i) { return "{\"broken\": " + std::to_string(i); };
  for (int i = 0; i < kStarts; ++i) {
    write(damaged(i));
    KvStore s(file_, std::chrono::milliseconds(100));
    s.set("n", i);
    ASSERT_TRUE(s.save().ok());
  }
  EXPECT_EQ(read(path_ + ".bad"), damaged(kStarts - 1));
  for (int k = 1; k < KvStore::kKeptUnusableFiles; ++k)
    EXPECT_EQ(read(path_ + ".bad." + std::to_string(k)), damaged(kStarts - 1 - k)) << k;
  EXPECT_FALSE(fs::exists(path_ + ".bad." + std::to_string(KvStore::kKeptUnusableFiles)));
  // The settings, the kept files, nothing else.
  EXPECT_EQ(entries(fs::path(path_).parent_path()), 1u + KvStore::kKeptUnusableFiles);
}

// Waits (up to a minute, for a very busy machine) until `done` holds.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 6000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

long thread_count() { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()); }

TEST_F(KvStoreTest, ManyStoresShareOneWriterAndEveryDelayedWriteLands) {
  // The page may open any number of store names: they share one writer
  // instead of a thread each, and each store's change still reaches its file.
  KvStores stores;
  const long before = thread_count();
  constexpr int kStores = 400;
  std::vector<std::shared_ptr<KvStore>> opened;
  for (int i = 0; i < kStores; ++i) {
    opened.push_back(stores.open({dir_, "stores/" + std::to_string(i) + ".json"}));
    opened.back()->set("n", i);
  }
  EXPECT_LE(thread_count(), before + 1);
  for (int i = 0; i < kStores; ++i) {
    std::string path = dir_ + "/stores/" + std::to_string(i) + ".json";
    ASSERT_TRUE(eventually([&] { return parse_store(read(path)).value("n", -1) == i; })) << path;
  }
  // A store that goes while its write is pending takes nothing down with it.
  opened.front()->set("n", -2);
  opened.clear();
}

TEST_F(KvStoreTest, StoresWhoseFilesAreFoldersStartNoThreadEach) {
  // 2,000 store names that are folders: nothing to read, nothing started.
  KvStores stores;
  const long before = thread_count();
  std::vector<std::shared_ptr<KvStore>> opened;
  for (int i = 0; i < 2000; ++i) {
    fs::create_directories(dir_ + "/folders/" + std::to_string(i));
    opened.push_back(stores.open({dir_, "folders/" + std::to_string(i)}));
    EXPECT_TRUE(opened.back()->ready());
  }
  EXPECT_LE(thread_count(), before + 1);  // the stores' one writer
}

TEST_F(KvStoreTest, NoLinkBelowTheUserDirectoryIsWrittenThrough) {
  // The program's folder, a subfolder or the file replaced by a symbolic
  // link: the write fails as a value and the link's target is untouched.
  // Links in the user's directory itself are the user's own arrangement.
  const std::string outside = dir_ + "/outside";
  fs::create_directories(outside);
  std::ofstream(outside + "/kept.json") << "kept";
  struct Case {
    const char* name;
    std::string link;    // made before the write, relative to the root
    std::string target;  // what the link points to
    const char* relative;
  } cases[] = {
      {"data folder", "data/cn.quelt.ovrix", outside, "cn.quelt.ovrix/settings.json"},
      {"config folder", "config/cn.quelt.ovrix", outside, "cn.quelt.ovrix/.window-state.json"},
      {"folder to nowhere", "data/cn.quelt.ovrix", outside + "/missing", "cn.quelt.ovrix/settings.json"},
      {"store subfolder", "data/cn.quelt.ovrix/stores", outside, "cn.quelt.ovrix/stores/a.json"},
      {"file", "data/cn.quelt.ovrix/settings.json", outside + "/kept.json", "cn.quelt.ovrix/settings.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = dir_ + "/" + c.link.substr(0, c.link.find('/'));
    fs::create_directories(fs::path(dir_ + "/" + c.link).parent_path());
    fs::create_symlink(c.target, dir_ + "/" + c.link);
    UserFile file{root, c.relative};
    auto written = write_file_atomically(file, "{}");
    EXPECT_FALSE(written.ok());
    KvStore store(file, std::chrono::milliseconds(100));
    store.set("server_addr", "https://x.example");
    EXPECT_FALSE(store.save().ok());
    EXPECT_EQ(store.get("server_addr"), nlohmann::json("https://x.example"));
    EXPECT_EQ(entries(outside), 1u);
    EXPECT_EQ(read(outside + "/kept.json"), "kept");
    EXPECT_TRUE(fs::is_symlink(dir_ + "/" + c.link));
    fs::remove_all(root);
  }
  // The user's data directory itself is a link: followed.
  fs::create_directories(dir_ + "/real-data");
  fs::create_symlink(dir_ + "/real-data", dir_ + "/data");
  ASSERT_TRUE(write_file_atomically({dir_ + "/data", "cn.quelt.ovrix/settings.json"}, "{}").ok());
  EXPECT_EQ(read(dir_ + "/real-data/cn.quelt.ovrix/settings.json"), "{}");
}

TEST(KvStores, OneInstancePerPath) {
  KvStores stores;
  auto a = stores.open({"/tmp/kvstores-test", "a.json"});
  auto b = stores.open({"/tmp/kvstores-test", "a.json"});
  auto c = stores.open({"/tmp/kvstores-test", "c.json"});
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
