// The package check and the privileged install, with fake pkexec, dpkg,
// zenity, kdialog and sudo on PATH that record what they were given. The
// fake pkexec and sudo run the privileged command as the test user, with
// TMPDIR pointing at a directory that stands for root's (`root_`).
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/update/package_install.h"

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
    root_ = dir_ / "root-tmp";
    fs::create_directories(bin_);
    fs::create_directories(tmp_);
    fs::create_directories(root_);
    old_path_ = g_getenv("PATH") ? g_getenv("PATH") : "";
    if (const char* t = g_getenv("TMPDIR")) old_tmpdir_ = t;
    g_setenv("PATH", bin_.c_str(), TRUE);
    g_setenv("TMPDIR", tmp_.c_str(), TRUE);
    // The package tool records its arguments, the mode of the file and of
    // its folder, and the contents.
    tool("dpkg",
         R"(echo "dpkg $*" >> "$LOG"; stat -c %a "$2" "${2%/*}" > "$DIR/mode"; cp "$2" "$DIR/installed"; exit 0)");
    tool("rpm", R"(echo "rpm $*" >> "$LOG"; cp "$2" "$DIR/installed"; exit 0)");
  }
  void TearDown() override {
    g_setenv("PATH", old_path_.c_str(), TRUE);
    // An empty TMPDIR is not an unset one: later tests would find no
    // temporary directory.
    if (old_tmpdir_)
      g_setenv("TMPDIR", old_tmpdir_->c_str(), TRUE);
    else
      g_unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }
  // A fake tool: a shell script that knows the log, the test directory and
  // root's temporary directory (ROOT).
  void tool(const std::string& name, const std::string& body) {
    fs::path p = bin_ / name;
    std::ofstream(p) << "#!/bin/sh\nPATH='" << bin_.string() << "':/usr/bin:/bin\nLOG='" << (dir_ / "log").string()
                     << "'\nDIR='" << dir_.string() << "'\nROOT='" << root_.string() << "'\n"
                     << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // pkexec that notes its call and runs the command "as root"; `before` runs
  // first (the user's answer to the dialog, or a process that swaps the file
  // meanwhile; $5 is the file).
  void pkexec(const std::string& before = "") {
    tool("pkexec", "echo \"pkexec $1 $2\" >> \"$LOG\"; " + before + "\nTMPDIR=\"$ROOT\" exec \"$@\"");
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
  bool tmp_is_empty() const { return fs::is_empty(tmp_) && fs::is_empty(root_); }

  const std::string package_ = "!<arch>\ndebian-binary   " + std::string(100, 'p');
  fs::path dir_, bin_, tmp_, root_;
  std::string old_path_;
  std::optional<std::string> old_tmpdir_;
};

TEST_F(InstallTest, PkexecRunsDpkgOnRootsOwnCopyOfTheVerifiedBytes) {
  pkexec();
  ASSERT_TRUE(install_package(PackageKind::Deb, bytes_of(package_)));
  auto l = log();
  ASSERT_EQ(l.size(), 2u) << read_file(dir_ / "log");
  // The command is given as argv: no shell text is built from the paths.
  EXPECT_EQ(l[0], "pkexec /bin/sh -c");
  const std::string copy = file_in_log(1);
  EXPECT_EQ(l[1], "dpkg -i " + copy);
  // The tool got a copy in a fresh folder of root's that only root can
  // write, not the file the user's processes could change.
  EXPECT_EQ(fs::path(copy).parent_path().parent_path(), root_);
  EXPECT_TRUE(copy.ends_with(".deb"));
  EXPECT_EQ(read_file(dir_ / "mode"), "600\n700\n");
  EXPECT_EQ(read_file(dir_ / "installed"), package_);
  EXPECT_TRUE(tmp_is_empty()) << "the temporary package and root's copy are removed";
}

TEST_F(InstallTest, APackageChangedWhileAskingIsNotInstalled) {
  // Another process of the user rewrites the file while the authentication
  // dialog is open, keeping its name, owner and mode.
  pkexec(R"(printf '!<arch>\ndebian-binary   evil' > "$5")");
  auto r = install_package(PackageKind::Deb, bytes_of(package_));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().end, InstallEnd::Failed);
  EXPECT_EQ(r.error().message, "install: the package changed before it could be installed");
  EXPECT_EQ(log(), std::vector<std::string>{"pkexec /bin/sh -c"}) << "dpkg never ran";
  EXPECT_FALSE(fs::exists(dir_ / "installed"));
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, TheHashIsTheVerifiedBytes) {
  // The command carries the SHA-256 of the bytes given, after the file.
  const std::vector<uint8_t> abc = {'a', 'b', 'c'};
  EXPECT_EQ(sha256_hex(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  auto argv = privileged_install_command(PackageKind::Rpm, "/tmp/x y;$(z).rpm", sha256_hex(abc));
  ASSERT_EQ(argv.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + 2), (std::vector<std::string>{"/bin/sh", "-c"}));
  EXPECT_EQ(argv[2].find("/tmp/x"), std::string::npos) << "the script text holds no path";
  EXPECT_EQ(std::vector<std::string>(argv.begin() + 4, argv.end()),
            (std::vector<std::string>{"/tmp/x y;$(z).rpm", sha256_hex(abc), "rpm", "-U"}));
}

TEST_F(InstallTest, AFileNameWithShellTextIsOnlyAName) {
  // TMPDIR with spaces, quotes and a command substitution in it.
  fs::path odd = dir_ / "a b'$(touch pwned)";
  fs::create_directories(odd);
  g_setenv("TMPDIR", odd.c_str(), TRUE);
  pkexec();
  ASSERT_TRUE(install_package(PackageKind::Deb, bytes_of(package_)));
  EXPECT_EQ(read_file(dir_ / "installed"), package_);
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  EXPECT_TRUE(fs::is_empty(odd));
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
  tool(
      "sudo",
      R"(echo "sudo $1 $2 $3" >> "$LOG"; cat > "$DIR/stdin"; env > "$DIR/env"; [ "$1" = -S ] && shift; TMPDIR="$ROOT" exec "$@")");
  ASSERT_TRUE(install_package(PackageKind::Deb, bytes_of(package_)));
  auto l = log();
  ASSERT_EQ(l.size(), 7u) << read_file(dir_ / "log");
  const std::string file = file_in_log(6);
  EXPECT_EQ(
      std::vector<std::string>(l.begin(), l.begin() + 5),
      (std::vector<std::string>{"zenity-arg --password", "zenity-arg --title", "zenity-arg Authentication Required",
                                "zenity-arg --text", "zenity-arg Enter your password to install the update:"}));
  EXPECT_EQ(l[5], "sudo -S /bin/sh -c");
  EXPECT_EQ(l[6], "dpkg -i " + file);
  EXPECT_EQ(fs::path(file).parent_path().parent_path(), root_);
  EXPECT_EQ(read_file(dir_ / "stdin"), "s3cret pass\n");
  EXPECT_EQ(read_file(dir_ / "installed"), package_);
  for (const auto& line : l) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  EXPECT_EQ(read_file(dir_ / "env").find("s3cret"), std::string::npos);
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, KdialogWhenThereIsNoPkexecAndNoZenity) {
  tool("kdialog", R"(for a in "$@"; do echo "kdialog-arg $a" >> "$LOG"; done; echo pw)");
  tool("sudo", R"(echo "sudo $1 $2 $3" >> "$LOG"; cat > "$DIR/stdin"; shift; exec "$@")");
  ASSERT_TRUE(install_package(PackageKind::Deb, bytes_of(package_)));
  auto l = log();
  ASSERT_EQ(l.size(), 6u) << read_file(dir_ / "log");
  EXPECT_EQ(
      std::vector<std::string>(l.begin(), l.begin() + 4),
      (std::vector<std::string>{"kdialog-arg --title", "kdialog-arg Authentication Required", "kdialog-arg --password",
                                "kdialog-arg Enter your password to install the update:"}));
  EXPECT_EQ(l[4], "sudo -S /bin/sh -c");
  EXPECT_TRUE(l[5].starts_with("dpkg -i "));
  EXPECT_EQ(read_file(dir_ / "stdin"), "pw\n");
}

TEST_F(InstallTest, CancelledPasswordDialogInstallsNothing) {
  tool("zenity", R"(echo "zenity" >> "$LOG"; exit 1)");
  tool("sudo", R"(echo "sudo $*" >> "$LOG"; exit 0)");
  auto r = install_package(PackageKind::Deb, bytes_of(package_));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().end, InstallEnd::Cancelled);
  EXPECT_EQ(log(), std::vector<std::string>{"zenity"});
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, PkexecThatCouldNotAskFallsBackToThePasswordElseItsAnswerStands) {
  // pkexec exits 127 both for a refusal and when it had nobody to ask (no
  // authentication agent, no authority); only the latter asks for the
  // password. A cancel (126) and the tool's failure end the install.
  tool("zenity", R"(echo "zenity" >> "$LOG"; echo pw)");
  tool("sudo", R"(echo "sudo $1" >> "$LOG"; shift; TMPDIR="$ROOT" exec "$@")");
  struct Case {
    const char* what;
    const char* pkexec;
    std::vector<std::string> calls;  // the tools that ran, in order
    std::optional<InstallEnd> end;   // nothing: installed
  };
  const char* no_agent =
      R"(echo "Error executing command as another user: No authentication agent found." >&2; exit 127)";
  const char* no_authority =
      R"(echo "Error getting authority: Error initializing authority: Could not connect" >&2; exit 127)";
  const Case cases[] = {
      {"no agent", no_agent, {"pkexec", "zenity", "sudo -S", "dpkg"}, std::nullopt},
      {"no authority", no_authority, {"pkexec", "zenity", "sudo -S", "dpkg"}, std::nullopt},
      {"not authorized",
       R"(printf 'Error executing command as another user: Not authorized\n\nThis incident has been reported.\n' >&2; exit 127)",
       {"pkexec"},
       InstallEnd::Refused},
      {"127 and nothing said", "exit 127", {"pkexec"}, InstallEnd::Refused},
      {"dismissed",
       R"(echo "Error executing command as another user: Request dismissed" >&2; exit 126)",
       {"pkexec"},
       InstallEnd::Cancelled},
      {"the tool fails", R"(TMPDIR="$ROOT" "$@" || exit 1)", {"pkexec", "dpkg"}, InstallEnd::Failed},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "log");
    fs::remove(dir_ / "installed");
    tool("pkexec", std::string(R"(echo "pkexec" >> "$LOG"; )") + c.pkexec);
    if (std::string_view(c.what) == "the tool fails") tool("dpkg", R"(echo "dpkg $*" >> "$LOG"; exit 1)");
    auto r = install_package(PackageKind::Deb, bytes_of(package_));
    std::vector<std::string> calls;
    for (const auto& l : log()) calls.push_back(l.starts_with("dpkg ") ? "dpkg" : l);
    EXPECT_EQ(calls, c.calls) << c.what;
    if (c.end) {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().end, *c.end) << c.what;
    } else {
      EXPECT_TRUE(r) << c.what << ": " << (r ? "" : r.error().message);
      EXPECT_EQ(read_file(dir_ / "installed"), package_) << c.what;
    }
    EXPECT_TRUE(tmp_is_empty()) << c.what;
  }
  // No agent and no password dialog either: nothing can ask.
  fs::remove(bin_ / "zenity");
  fs::remove(dir_ / "log");
  tool("pkexec", std::string(R"(echo "pkexec" >> "$LOG"; )") + no_agent);
  auto r = install_package(PackageKind::Deb, bytes_of(package_));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().end, InstallEnd::Refused);
  EXPECT_EQ(log(), std::vector<std::string>{"pkexec"});
}

TEST(PkexecMessages, WhatCouldNotAskMeans) {
  EXPECT_TRUE(pkexec_could_not_ask("Error executing command as another user: No authentication agent found.\n"));
  EXPECT_TRUE(pkexec_could_not_ask("Error getting authority: Error initializing authority: Could not connect\n"));
  EXPECT_TRUE(pkexec_could_not_ask("Error checking for authorization org.freedesktop.policykit.exec: x\n"));
  EXPECT_TRUE(pkexec_could_not_ask("Error registering local authentication agent: x\n"));
  EXPECT_TRUE(pkexec_could_not_ask("pkexec must be setuid root\n"));
  EXPECT_FALSE(pkexec_could_not_ask("Error executing command as another user: Not authorized\n"));
  EXPECT_FALSE(pkexec_could_not_ask("Error executing command as another user: Request dismissed\n"));
  EXPECT_FALSE(pkexec_could_not_ask("dpkg: error: cannot access archive\n"));
  EXPECT_FALSE(pkexec_could_not_ask(""));
}

TEST_F(InstallTest, FailuresAreReported) {
  // No privilege tool at all.
  auto none = install_package(PackageKind::Deb, bytes_of(package_));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().end, InstallEnd::Refused);
  // dpkg fails under pkexec; then, without pkexec, under sudo.
  pkexec();
  tool("zenity", "echo pw");
  tool("sudo", R"(shift; TMPDIR="$ROOT" exec "$@")");
  tool("dpkg", R"(echo "dpkg $*" >> "$LOG"; exit 1)");
  auto under_pkexec = install_package(PackageKind::Deb, bytes_of(package_));
  ASSERT_FALSE(under_pkexec);
  EXPECT_EQ(under_pkexec.error().end, InstallEnd::Failed);
  EXPECT_EQ(log().size(), 2u);
  fs::remove(bin_ / "pkexec");
  fs::remove(dir_ / "log");
  auto under_sudo = install_package(PackageKind::Deb, bytes_of(package_));
  ASSERT_FALSE(under_sudo);
  EXPECT_EQ(under_sudo.error().end, InstallEnd::Failed);
  EXPECT_EQ(log().size(), 1u);
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, NotADebianPackageRunsNothing) {
  pkexec();
  EXPECT_FALSE(install_package(PackageKind::Deb, bytes_of(std::string("<html>not a package</html> padding"))));
  EXPECT_FALSE(fs::exists(dir_ / "log"));
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(InstallTest, RpmBuildsInstallWithRpm) {
  pkexec();
  const std::string rpm = std::string("\xED\xAB\xEE\xDB\x03\x00", 6) + std::string(90, 'r');
  ASSERT_TRUE(install_package(PackageKind::Rpm, bytes_of(rpm)));
  const std::string file = file_in_log(1);
  EXPECT_EQ(log().at(1), "rpm -U " + file);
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
  // bin, tmp, root-tmp and the image.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4) << "no stray files";
}

}  // namespace
}  // namespace ovrix
