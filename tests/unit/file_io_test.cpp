// Replacing files inside a directory opened at check time: permission bits,
// links planted before or after the check, hard links, stale temporaries.
#include "platform/store/file_io.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ovrix {
namespace {

namespace fs = std::filesystem;

// Exercises replacing, tidying and reading files on a real directory tree that is made afresh for
// each test and removed after it. The replacement tests open a folder with open_dir, hand its
// descriptor and a bare file name to replace_file_at, then look at the result through ordinary
// paths. Tidying and limited reading are called with paths instead of a descriptor.
class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/fileio-XXXXXX";
    dir_ = g_mkdtemp(tmpl);
    fs::create_directories(dir_ + "/downloads");
    fs::create_directories(dir_ + "/home");
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Uses lstat, so a link reports its own bits and not its target's. The mask drops the file type:
  // 0100600 becomes 0600.
  static mode_t mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  // Returns a value, so it cannot use ASSERT_TRUE: a failed open is recorded and the test goes on
  // with an empty UniqueFd.
  UniqueFd open_dir(const std::string& path) {
    auto d = open_directory_nofollow(path);
    EXPECT_TRUE(d) << (d ? "" : d.error().message);
    return d ? std::move(*d) : UniqueFd();
  }
  // Counts direct children, names with a leading dot included, so a forgotten temporary file shows
  // up in the number.
  size_t entries(const std::string& path) const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
  std::string dir_;
};

TEST_F(FileIoTest, ReplacingKeepsThePermissionBitsAndANewFileGetsTheUsualOnes) {
  std::string secret = dir_ + "/downloads/token.txt";
  std::ofstream(secret) << "old";
  // 0600 differs from the 0644 a new file gets below, so a replacement that lost the old bits
  // would be noticed.
  chmod(secret.c_str(), 0600);
  UniqueFd d = open_dir(dir_ + "/downloads");
  ASSERT_TRUE(replace_file_at(d.get(), "token.txt", "new"));
  EXPECT_EQ(read(secret), "new");
  EXPECT_EQ(mode(secret), 0600u);
  // The umask belongs to the whole process. It is fixed here so that 0666 without 022 gives 0644
  // on any machine, and put back before the check.
  mode_t mask = umask(022);
  ASSERT_TRUE(replace_file_at(d.get(), "fresh.txt", "x"));
  umask(mask);
  EXPECT_EQ(mode(dir_ + "/downloads/fresh.txt"), 0644u);
  EXPECT_EQ(entries(dir_ + "/downloads"), 2u) << "no temporary file is left";
}

TEST_F(FileIoTest, AHardLinkKeepsTheOldContents) {
  std::string a = dir_ + "/downloads/a.txt", b = dir_ + "/downloads/b.txt";
  std::ofstream(a) << "old";
  // Both names now share one inode. Writing in place would change b as well; b keeps "old" because
  // a.txt comes to name a new file.
  ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
  UniqueFd d = open_dir(dir_ + "/downloads");
  ASSERT_TRUE(replace_file_at(d.get(), "a.txt", "new"));
  EXPECT_EQ(read(a), "new");
  EXPECT_EQ(read(b), "old");
}

TEST_F(FileIoTest, ALinkAtTheNameIsRefusedOrReplacedButItsTargetNeverWritten) {
  std::string target = dir_ + "/home/.bashrc";
  std::ofstream(target) << "rc";
  fs::create_symlink(target, dir_ + "/downloads/report.pdf");
  UniqueFd d = open_dir(dir_ + "/downloads");
  ReplaceOptions refuse;
  refuse.refuse_link = true;
  EXPECT_FALSE(replace_file_at(d.get(), "report.pdf", "evil", refuse));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/downloads/report.pdf"));
  // The one entry is the link itself: a refused replacement leaves no temporary behind.
  EXPECT_EQ(entries(dir_ + "/downloads"), 1u);
  // The stores replace a link (their own file may be one) with the file.
  ASSERT_TRUE(replace_file_at(d.get(), "report.pdf", "data"));
  EXPECT_FALSE(fs::is_symlink(dir_ + "/downloads/report.pdf"));
  EXPECT_EQ(read(target), "rc");
}

TEST_F(FileIoTest, TheDirectoryOpenedAtCheckTimeIsWhereTheFileLands) {
  // The checked folder is opened; then it is swapped for a link to the home.
  std::string shared = dir_ + "/downloads/shared";
  fs::create_directories(shared);
  // The descriptor stays with the directory, not its name, so after the rename it refers to
  // "moved" and the write lands there.
  UniqueFd d = open_dir(shared);
  fs::rename(shared, dir_ + "/downloads/moved");
  fs::create_directory_symlink(dir_ + "/home", shared);
  ASSERT_TRUE(replace_file_at(d.get(), ".bashrc", "download"));
  EXPECT_FALSE(fs::exists(dir_ + "/home/.bashrc"));
  EXPECT_EQ(read(dir_ + "/downloads/moved/.bashrc"), "download");
  // A link anywhere on the way is not opened as the folder.
  EXPECT_FALSE(open_directory_nofollow(shared));
  // With "/." the link is no longer the last component, where O_NOFOLLOW alone would catch it. The
  // next path has no link but contains "..", and is refused too.
  EXPECT_FALSE(open_directory_nofollow(shared + "/."));
  EXPECT_FALSE(open_directory_nofollow(dir_ + "/downloads/moved/../moved"));
  EXPECT_FALSE(open_directory_nofollow("relative"));
  EXPECT_TRUE(open_directory_nofollow(dir_ + "/downloads/moved"));
}

TEST_F(FileIoTest, KeepingTheOldFileUnderAnotherName) {
  std::string path = dir_ + "/home/settings.json";
  std::ofstream(path) << "{bad";
  // An earlier kept file already has the name, and the newer "{bad" must take its place.
  std::ofstream(path + ".bad") << "older";
  UniqueFd d = open_dir(dir_ + "/home");
  ReplaceOptions keep;
  keep.keep_old_as = "settings.json.bad";
  ASSERT_TRUE(replace_file_at(d.get(), "settings.json", "{}", keep));
  EXPECT_EQ(read(path), "{}");
  EXPECT_EQ(read(path + ".bad"), "{bad");
  // Nothing to keep when there was no file.
  ASSERT_TRUE(replace_file_at(d.get(), "other.json", "{}", keep));
  EXPECT_EQ(read(path + ".bad"), "{bad");
}

TEST_F(FileIoTest, StaleTemporariesOfTheNameAreRemoved) {
  std::string home = dir_ + "/home";
  // Just the first two go: a dot, the file's name, a dot and six letters or digits. "toolong1" has
  // eight characters, "ab-cd_" has other signs, and the rest are different files.
  for (const char* name : {".settings.json.Ab3xY9", ".settings.json.000000", ".settings.json.toolong1",
                           ".settings.json.ab-cd_", ".other.json.Ab3xY9", "settings.json", "settings.json.bad"})
    std::ofstream(home + "/" + name) << "x";
  // Fits the pattern with "dir123" but is a directory, so it stays.
  fs::create_directory(home + "/.settings.json.dir123");
  remove_stale_temporaries(home, "settings.json");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(home)) left.push_back(e.path().filename());
  // Directory order is unspecified, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".other.json.Ab3xY9", ".settings.json.ab-cd_", ".settings.json.dir123",
                                            ".settings.json.toolong1", "settings.json", "settings.json.bad"}));
}

TEST_F(FileIoTest, ReadingBackTakesOnlyPlainFilesWithinTheLimit) {
  const std::string plain = dir_ + "/home/plain.json", big = dir_ + "/home/big.json", pipe = dir_ + "/home/pipe",
                    link = dir_ + "/home/link.json";
  std::ofstream(plain) << "{}";
  // One byte over the limit of 100 passed below.
  std::ofstream(big) << std::string(101, 'x');
  // A blocking open of a pipe for reading waits for a writer, so the test would hang if the type
  // were not checked without such a wait.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(plain, link);
  // A missing file gives found = false and no message; a refused one gives found = true, empty
  // text and a message that starts with its path.
  struct Case {
    std::string path;
    bool found;
    std::string text;
    std::string refused;
  } cases[] = {
      {plain, true, "{}", ""},
      {link, true, "{}", ""},  // the user's links are followed
      {dir_ + "/home/missing.json", false, "", ""},
      {big, true, "", big + " is larger than 100 bytes"},
      {pipe, true, "", pipe + " is not a plain file"},
      {dir_ + "/home", true, "", dir_ + "/home is not a plain file"},
  };
  for (const auto& c : cases) {
    FileRead r = read_file_limited(c.path, 100);
    EXPECT_EQ(r.found, c.found) << c.path;
    EXPECT_EQ(r.text, c.text) << c.path;
    EXPECT_EQ(r.refused, c.refused) << c.path;
  }
}

}  // namespace
}  // namespace ovrix
