// The package check and the privileged install, with fake pkexec, dpkg,
// zenity, kdialog and sudo on PATH that record what they were given.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/package_install.h"

namespace ovrix {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

fs::path make_temp_dir() {
  char tmpl[] = "/tmp/install-test-XXXXXX";
  return g_mkdtemp(tmpl);
}

// A real Debian package, built by dpkg-deb.
std::string build_real_deb(const fs::path& dir) {
  fs::create_directories(dir / "pkg/DEBIAN");
  std::ofstream(dir / "pkg/DEBIAN/control") << "Package: ovrix-test\nVersion: 2.0.0\nArchitecture: all\n"
                                               "Maintainer: t <t@example.com>\nDescription: test\n";
  std::string cmd =
      "dpkg-deb --build --root-owner-group " + (dir / "pkg").string() + " " + (dir / "t.deb").string() + " >/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return read_file(dir / "t.deb");
}

TEST(PackageCheck, DebianPackageHeader) {
  fs::path dir = make_temp_dir();
  const std::string real = build_real_deb(dir);
  fs::remove_all(dir);
  struct Case {
    const char* what;
    std::string bytes;
    bool deb;
  };
  const Case cases[] = {
      {"a package built by dpkg-deb", real, true},
      {"header and first member name (21 bytes)", "!<arch>\ndebian-binary", true},
      {"20 bytes", "!<arch>\ndebian-binar", false},
      {"another first member", "!<arch>\ncontrol.tar.xz  0           0     0     100644  4         `\n", false},
      {"ar magic only", "!<arch>\n", false},
      {"thin archive", "!<thin>\ndebian-binary   ", false},
      {"gzip", std::string("\x1f\x8b\x08\x00", 4) + std::string(40, '\0'), false},
      {"an RPM", std::string("\xED\xAB\xEE\xDB", 4) + std::string(40, '\0'), false},
      {"HTML error page", "<html><body>502 Bad Gateway</body></html>", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_debian_package(bytes_of(c.bytes)), c.deb) << c.what;
  EXPECT_TRUE(is_rpm_package(bytes_of(std::string("\xED\xAB\xEE\xDB\x03\x00", 6))));
  EXPECT_FALSE(is_rpm_package(bytes_of(real)));
}

TEST(PackageCheck, KindNames) {
  for (auto k : {PackageKind::Deb, PackageKind::Rpm, PackageKind::AppImage})
    EXPECT_EQ(package_kind_from_name(package_kind_name(k)), k);
  EXPECT_FALSE(package_kind_from_name("msi"));
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As in the program (main ignores it): a tool that exits without reading
    // the password must not end the process.
    signal(SIGPIPE, SIG_IGN);
    dir_ = make_temp_dir();
    bin_ = dir_ / "bin";
    tmp_ = dir_ / "tmp";
    fs::create_directories(bin_);
    fs::create_directories(tmp_);
    old_path_ = g_getenv("PATH") ? g_getenv("PATH") : "";
    old_tmpdir_ = g_getenv("TMPDIR") ? g_getenv("TMPDIR") : "";
    g_setenv("PATH", bin_.c_str(), TRUE);
    g_setenv("TMPDIR", tmp_.c_str(), TRUE);
    // The package tool records its arguments, the file's mode and contents.
    tool("dpkg", R"(echo "dpkg $*" >> "$LOG"; stat -c %a "$2" > "$DIR/mode"; cp "$2" "$DIR/installed"; exit 0)");
    tool("rpm", R"(echo "rpm $*" >> "$LOG"; cp "$2" "$DIR/installed"; exit 0)");
  }
  void TearDown() override {
    g_setenv("PATH", old_path_.c_str(), TRUE);
    g_setenv("TMPDIR", old_tmpdir_.c_str(), TRUE);
    fs::remove_all(dir_);
  }
  // A fake tool: a shell script that knows the log and the test directory.
  void tool(const std::string& name, const std::string& body) {
    fs::path p = bin_ / name;
    std::ofstream(p) << "#!/bin/sh\nPATH='" << bin_.string() << "':/usr/bin:/bin\nLOG='" << (dir_ / "log").string()
                     << "'\nDIR='" << dir_.string() << "'\n"
                     << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file(dir_ / "log"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string file_in_log(size_t line) const {
    auto l = log().at(line);
    return l.substr(l.rfind(' ') + 1);
  }
  bool tmp_is_empty() const { return fs::is_empty(tmp_); }

  const std::string package_ = "!<arch>\ndebian-binary   " + std::string(100, 'p');
  fs::path dir_, bin_, tmp_;
  std::string old_path_, old_tmpdir_;
};

TEST_F(InstallTest, PkexecRunsDpkgOnAPrivateTemporaryFile) {
  tool("pkexec", R"(echo "pkexec $*" >> "$LOG"; exec "$@")");
  ASSERT_TRUE(install_package(PackageKind::Deb, bytes_of(package_)));
  auto l = log();
  ASSERT_EQ(l.size(), 2u);
  const std::string file = file_in_log(0);
  EXPECT_EQ(l[0], "pkexec dpkg -i " + file);
  EXPECT_EQ(l[1], "dpkg -i " + file);
  EXPECT_EQ(fs::path(file).parent_path(), tmp_);
  EXPECT_TRUE(file.ends_with(".deb"));
  EXPECT_EQ(read_file(dir_ / "mode"), "600\n");
  EXPECT_EQ(read_file(dir_ / "installed"), package_);
  EXPECT_TRUE(tmp_is_empty()) << "the temporary package is removed";
}

TEST_F(InstallTest, TemporaryFilesAreUniqueAndPrivate) {
  auto a = write_private_temp_file(bytes_of(package_), ".deb");
  auto b = write_private_temp_file(bytes_of(package_), ".deb");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  struct stat st {};
  ASSERT_EQ(stat(a->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read_file(*a), package_);
}

TEST_F(InstallTest, WithoutPkexecThePasswordGoesToSudoOnStandardInputOnly) {
  // No pkexec on this system; zenity gives the password.
  tool("zenity", R"(for a in "$@"; do echo "zenity-arg $a" >> "$LOG"; done; printf 's3cret pass\n')");
  tool("sudo", R"(echo "sudo $*" >> "$LOG"; cat > "$DIR/stdin"; env > "$DIR/env"; [ "$1" = -S ] && shift; exec "$@")");
  ASSERT_TRUE(install_package(PackageKind::Deb, bytes_of(package_)));
  auto l = log();
  ASSERT_EQ(l.size(), 7u) << read_file(dir_ / "log");
  const std::string file = file_in_log(6);
  EXPECT_EQ(
      std::vector<std::string>(l.begin(), l.begin() + 5),
      (std::vector<std::string>{"zenity-arg --password", "zenity-arg --title", "zenity-arg Authentication Required",
                                "zenity-arg --text", "zenity-arg Enter your password to install the update:"}));
  EXPECT_EQ(l[5], "sudo -S dpkg -i " + file);
  EXPECT_EQ(l[6], "dpkg -i " + file);
  EXPECT_EQ(read_file(dir_ / "stdin"), "s3cret pass\n");
  EXPECT_EQ(read_file(dir_ / "installed"), package_);
  for (const auto& line : l) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  EXPECT_EQ(read_file(dir_ / "env").find("s3cret"), std::string::npos);
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, KdialogWhenThereIsNoPkexecAndNoZenity) {
  tool("kdialog", R"(for a in "$@"; do echo "kdialog-arg $a" >> "$LOG"; done; echo pw)");
  tool("sudo", R"(echo "sudo $*" >> "$LOG"; cat > "$DIR/stdin"; shift; exec "$@")");
  ASSERT_TRUE(install_package(PackageKind::Deb, bytes_of(package_)));
  auto l = log();
  ASSERT_EQ(l.size(), 6u) << read_file(dir_ / "log");
  EXPECT_EQ(
      std::vector<std::string>(l.begin(), l.begin() + 4),
      (std::vector<std::string>{"kdialog-arg --title", "kdialog-arg Authentication Required", "kdialog-arg --password",
                                "kdialog-arg Enter your password to install the update:"}));
  EXPECT_TRUE(l[4].starts_with("sudo -S dpkg -i "));
  EXPECT_EQ(read_file(dir_ / "stdin"), "pw\n");
}

TEST_F(InstallTest, CancelledPasswordDialogInstallsNothing) {
  tool("zenity", R"(echo "zenity" >> "$LOG"; exit 1)");
  tool("sudo", R"(echo "sudo $*" >> "$LOG"; exit 0)");
  EXPECT_FALSE(install_package(PackageKind::Deb, bytes_of(package_)));
  EXPECT_EQ(log(), std::vector<std::string>{"zenity"});
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, PkexecsAnswerStandsAndAsksForNoPassword) {
  // The user's cancel (126), a refusal (127), the package tool's failure:
  // reported as they are, never followed by the password dialog.
  tool("zenity", R"(echo "zenity" >> "$LOG"; echo pw)");
  tool("kdialog", R"(echo "kdialog" >> "$LOG"; echo pw)");
  tool("sudo", R"(echo "sudo $*" >> "$LOG"; shift; exec "$@")");
  for (const char* body : {R"(echo "pkexec $*" >> "$LOG"; exit 126)", R"(echo "pkexec $*" >> "$LOG"; exit 127)",
                           R"(echo "pkexec $*" >> "$LOG"; "$@"; exit 1)"}) {
    fs::remove(dir_ / "log");
    tool("pkexec", body);
    EXPECT_FALSE(install_package(PackageKind::Deb, bytes_of(package_))) << body;
    auto l = log();
    ASSERT_FALSE(l.empty()) << body;
    for (const auto& line : l) EXPECT_TRUE(line.starts_with("pkexec ") || line.starts_with("dpkg ")) << line;
    EXPECT_TRUE(tmp_is_empty());
  }
}

TEST_F(InstallTest, FailuresAreReported) {
  // No privilege tool at all.
  EXPECT_FALSE(install_package(PackageKind::Deb, bytes_of(package_)));
  // dpkg fails under pkexec; then, without pkexec, under sudo.
  tool("pkexec", R"(exec "$@")");
  tool("zenity", "echo pw");
  tool("sudo", R"(shift; exec "$@")");
  tool("dpkg", R"(echo "dpkg $*" >> "$LOG"; exit 1)");
  EXPECT_FALSE(install_package(PackageKind::Deb, bytes_of(package_)));
  EXPECT_EQ(log().size(), 1u);
  fs::remove(bin_ / "pkexec");
  EXPECT_FALSE(install_package(PackageKind::Deb, bytes_of(package_)));
  EXPECT_EQ(log().size(), 2u);
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, NotADebianPackageRunsNothing) {
  tool("pkexec", R"(echo "pkexec $*" >> "$LOG"; exec "$@")");
  EXPECT_FALSE(install_package(PackageKind::Deb, bytes_of(std::string("<html>not a package</html> padding"))));
  EXPECT_FALSE(fs::exists(dir_ / "log"));
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, RpmBuildsInstallWithRpm) {
  tool("pkexec", R"(echo "pkexec $*" >> "$LOG"; exec "$@")");
  const std::string rpm = std::string("\xED\xAB\xEE\xDB\x03\x00", 6) + std::string(90, 'r');
  ASSERT_TRUE(install_package(PackageKind::Rpm, bytes_of(rpm)));
  const std::string file = file_in_log(0);
  EXPECT_EQ(log().at(0), "pkexec rpm -U " + file);
  EXPECT_TRUE(file.ends_with(".rpm"));
  EXPECT_EQ(read_file(dir_ / "installed"), rpm);
  EXPECT_FALSE(install_package(PackageKind::Rpm, bytes_of(package_)));
}

TEST_F(InstallTest, AppImageReplacesItsOwnFile) {
  fs::path image = dir_ / "ov-rix.AppImage";
  std::ofstream(image) << "old";
  g_setenv("APPIMAGE", image.c_str(), TRUE);
  const std::string elf = std::string(
                              "\x7F"
                              "ELF",
                              4) +
                          std::string(60, 'e');
  ASSERT_TRUE(install_package(PackageKind::AppImage, bytes_of(elf)));
  EXPECT_EQ(read_file(image), elf);
  EXPECT_EQ(fs::status(image).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_FALSE(install_package(PackageKind::AppImage, bytes_of(package_)));
  g_unsetenv("APPIMAGE");
  EXPECT_FALSE(install_package(PackageKind::AppImage, bytes_of(elf)));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3) << "no stray files";
}

}  // namespace
}  // namespace ovrix
