#include "platform/update/package_install.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/core/gobject_ptr.h"
#include "platform/core/spawn.h"
#include "platform/store/file_io.h"

#ifndef OVRIX_PACKAGE_KIND
#define OVRIX_PACKAGE_KIND "deb"
#endif

namespace ovrix {
namespace {

constexpr const char* kPasswordTitle = "Authentication Required";
constexpr const char* kPasswordText = "Enter your password to install the update:";

// The privileged side of an install, run by /bin/sh as root with its
// arguments: the package file, the SHA-256 of the verified bytes, then the
// tool and its arguments. The file may belong to the user, and any of the
// user's processes could rewrite it while the authentication dialog is open,
// so the tool gets a copy in a directory that only root can write, and only
// when the copy is exactly what was verified. The text is fixed: paths reach
// it only as arguments.
constexpr const char* kPrivilegedInstall = R"(set -u
umask 077
dir=$(mktemp -d) || exit 1
trap 'rm -rf -- "$dir"' EXIT
copy="$dir/${1##*/}"
cp -- "$1" "$copy" || exit 1
sum=$(sha256sum < "$copy") || exit 1
[ "${sum%% *}" = "$2" ] || exit 3
shift 2
"$@" "$copy"
)";
// argv[0] of that shell, as error messages name it.
constexpr const char* kPrivilegedName = "ovrix-install-update";

bool starts_with(std::span<const uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// A password that is wiped from memory when it goes.
class Secret {
 public:
  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() {
    if (!text_.empty()) explicit_bzero(text_.data(), text_.size());
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

struct Outcome {
  bool spawned = false;
  bool missing = false;  // not spawned because the program is not there
  int status = -1;       // exit status, -1 when it did not exit normally
  std::string errors;    // its standard error, when asked for
};

// Runs argv (looked up on PATH, no shell). `input` goes to its standard
// input; its standard output is captured into `output` when asked for, else
// discarded; its standard error is kept in the outcome when `errors`, else
// discarded.
Outcome run(const std::vector<std::string>& args, const std::string* input, Secret* output, bool errors = false) {
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int flags = errors ? G_SUBPROCESS_FLAGS_STDERR_PIPE : G_SUBPROCESS_FLAGS_STDERR_SILENCE;
  flags |= output ? G_SUBPROCESS_FLAGS_STDOUT_PIPE : G_SUBPROCESS_FLAGS_STDOUT_SILENCE;
  if (input) flags |= G_SUBPROCESS_FLAGS_STDIN_PIPE;
  GErrorOut error;
  auto proc =
      GObjectPtr<GSubprocess>::adopt(spawn_program(argv.data(), static_cast<GSubprocessFlags>(flags), error.out()));
  Outcome outcome;
  if (!proc) {
    outcome.missing = error && g_error_matches(error.get(), G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT);
    return outcome;
  }
  outcome.spawned = true;
  // The input buffer stays the caller's: no copy of it is made here.
  GBytesPtr stdin_bytes(input ? g_bytes_new_static(input->data(), input->size()) : nullptr);
  GBytes* stdout_bytes = nullptr;
  GBytes* stderr_bytes = nullptr;
  GErrorOut comm_error;
  g_subprocess_communicate(proc.get(), stdin_bytes.get(), nullptr, output ? &stdout_bytes : nullptr,
                           errors ? &stderr_bytes : nullptr, comm_error.out());
  if (stderr_bytes) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(stderr_bytes, &size));
    outcome.errors.assign(data ? data : "", size);
    g_bytes_unref(stderr_bytes);
  }
  if (stdout_bytes) {
    gsize size = 0;
    auto* data = static_cast<char*>(g_bytes_unref_to_data(stdout_bytes, &size));
    // Room for the line break added later, so the text never moves (a
    // moved buffer would leave an unwiped copy behind).
    output->text().reserve(size + 1);
    output->text().assign(data, size);
    explicit_bzero(data, size);
    g_free(data);
  }
  if (comm_error) g_subprocess_wait(proc.get(), nullptr, nullptr);
  if (g_subprocess_get_if_exited(proc.get())) outcome.status = g_subprocess_get_exit_status(proc.get());
  return outcome;
}

enum class Asked { Given, Cancelled, NoDialog };

// Asks for the password with zenity, or kdialog when zenity is not there.
Asked ask_password(Secret& password) {
  const std::vector<std::vector<std::string>> dialogs = {
      {"zenity", "--password", "--title", kPasswordTitle, "--text", kPasswordText},
      {"kdialog", "--title", kPasswordTitle, "--password", kPasswordText},
  };
  for (const auto& dialog : dialogs) {
    Outcome o = run(dialog, nullptr, &password);
    if (!o.spawned) continue;
    if (o.status != 0) return Asked::Cancelled;
    std::string& text = password.text();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return Asked::Given;
  }
  return Asked::NoDialog;
}

InstallError tool_failed(const Outcome& o) {
  if (o.status == kPackageChanged)
    return {InstallEnd::Failed, "install: the package changed before it could be installed"};
  return {InstallEnd::Failed, "install: the package tool failed"};
}

Result<void, InstallError> install_with_admin_rights(const std::vector<std::string>& command) {
  std::vector<std::string> pkexec = {"pkexec"};
  pkexec.insert(pkexec.end(), command.begin(), command.end());
  Outcome o = run(pkexec, nullptr, nullptr, true);
  if (o.spawned && o.status == 0) return {};
  // pkexec's answer stands when it could ask: 126 is the user's cancel, 127 a
  // refusal, anything else the privileged command's failure. Without pkexec,
  // or when it had no agent or authority to ask with (127 too), the
  // password is asked for here.
  bool ask_here = o.missing || (o.status == 127 && pkexec_could_not_ask(o.errors));
  if (!ask_here) {
    if (o.status == 126) return InstallError{InstallEnd::Cancelled, "install: cancelled"};
    if (o.status == 127 || !o.spawned) return InstallError{InstallEnd::Refused, "install: no administrator rights"};
    return tool_failed(o);
  }

  Secret password;
  switch (ask_password(password)) {
    case Asked::Cancelled:
      return InstallError{InstallEnd::Cancelled, "install: cancelled"};
    case Asked::NoDialog:
      return InstallError{InstallEnd::Refused, "install: no way to ask for administrator rights"};
    case Asked::Given:
      break;
  }
  // The password travels only on sudo's standard input.
  password.text().push_back('\n');
  std::vector<std::string> sudo = {"sudo", "-S"};
  sudo.insert(sudo.end(), command.begin(), command.end());
  o = run(sudo, &password.text(), nullptr);
  if (o.spawned && o.status == 0) return {};
  if (!o.spawned) return InstallError{InstallEnd::Refused, "install: no administrator rights"};
  return tool_failed(o);
}

// The AppImage runtime names the image's own file in $APPIMAGE.
Result<void> replace_appimage(std::span<const uint8_t> bytes) {
  const char* self = g_getenv("APPIMAGE");
  if (!self || !g_path_is_absolute(self)) return Error{"install: not running from an AppImage"};
  GCharPtr dir(g_path_get_dirname(self));
  GCharPtr base(g_path_get_basename(self));
  std::string tmpl = std::string(dir.get()) + "/." + base.get() + ".update-XXXXXX";
  int fd = g_mkstemp_full(tmpl.data(), O_WRONLY, 0700);
  if (fd < 0) return Error{std::string("install: ") + std::strerror(errno)};
  bool ok = write_all(fd, bytes.data(), bytes.size());
  ok = ok && fchmod(fd, 0755) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && rename(tmpl.c_str(), self) == 0) return Ok();
  unlink(tmpl.c_str());
  return Error{"install: cannot replace the AppImage"};
}

}  // namespace

std::optional<PackageKind> package_kind_from_name(std::string_view name) {
  if (name == "deb") return PackageKind::Deb;
  if (name == "rpm") return PackageKind::Rpm;
  if (name == "appimage") return PackageKind::AppImage;
  return std::nullopt;
}

PackageKind built_package_kind() {
  static_assert(std::string_view(OVRIX_PACKAGE_KIND) == "deb" || std::string_view(OVRIX_PACKAGE_KIND) == "rpm" ||
                    std::string_view(OVRIX_PACKAGE_KIND) == "appimage",
                "OVRIX_PACKAGE_KIND must be deb, rpm or appimage");
  return *package_kind_from_name(OVRIX_PACKAGE_KIND);
}

const char* package_kind_name(PackageKind kind) {
  switch (kind) {
    case PackageKind::Deb:
      return "deb";
    case PackageKind::Rpm:
      return "rpm";
    case PackageKind::AppImage:
      return "appimage";
  }
  return "deb";
}

bool is_debian_package(std::span<const uint8_t> bytes) {
  return bytes.size() > 20 && starts_with(bytes, "!<arch>\ndebian-binary");
}

bool is_rpm_package(std::span<const uint8_t> bytes) { return starts_with(bytes, "\xED\xAB\xEE\xDB"); }

bool is_elf_executable(std::span<const uint8_t> bytes) {
  return starts_with(bytes,
                     "\x7F"
                     "ELF");
}

Result<std::string> write_private_temp_file(std::span<const uint8_t> bytes, const std::string& suffix) {
  // $TMPDIR as it is now (absolute), else /tmp; the file is created
  // exclusively under a fresh name, readable by its owner only.
  const char* tmpdir = g_getenv("TMPDIR");
  std::string dir = tmpdir && g_path_is_absolute(tmpdir) ? tmpdir : "/tmp";
  std::string name = dir + "/ovrix-update-XXXXXX" + suffix;
  int fd = g_mkstemp_full(name.data(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return Error{std::string("install: ") + std::strerror(errno)};
  GCharPtr path(g_strdup(name.c_str()));
  bool ok = write_all(fd, bytes.data(), bytes.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(path.get());
    return Error{"install: cannot write the package"};
  }
  return std::string(path.get());
}

std::vector<std::string> install_tool(PackageKind kind) {
  if (kind == PackageKind::Rpm) return {"rpm", "-U"};
  return {"dpkg", "-i"};
}

std::vector<std::string> privileged_install_command(PackageKind kind, const std::string& file,
                                                    const std::string& sha256) {
  std::vector<std::string> argv = {"/bin/sh", "-c", kPrivilegedInstall, kPrivilegedName, file, sha256};
  for (auto& a : install_tool(kind)) argv.push_back(std::move(a));
  return argv;
}

std::string sha256_hex(std::span<const uint8_t> bytes) {
  GCharPtr hex(g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size()));
  return hex.get();
}

bool pkexec_could_not_ask(std::string_view errors) {
  // pkexec's own messages (not translated): no agent to show a dialog, no
  // polkit authority to ask, or pkexec itself unusable.
  constexpr std::array<std::string_view, 5> kCouldNotAsk = {"No authentication agent found", "Error getting authority",
                                                            "Error checking for authorization",
                                                            "authentication agent:", "must be setuid root"};
  for (auto marker : kCouldNotAsk)
    if (errors.find(marker) != std::string_view::npos) return true;
  return false;
}

const char* install_end_name(InstallEnd end) {
  switch (end) {
    case InstallEnd::Cancelled:
      return "cancelled";
    case InstallEnd::Refused:
      return "refused";
    case InstallEnd::Failed:
      return "failed";
  }
  return "failed";
}

Result<void, InstallError> install_package(PackageKind kind, std::span<const uint8_t> bytes) {
  auto failed = [](std::string message) { return InstallError{InstallEnd::Failed, std::move(message)}; };
  if (kind == PackageKind::AppImage) {
    if (!is_elf_executable(bytes)) return failed("install: the update is not an AppImage");
    auto replaced = replace_appimage(bytes);
    if (!replaced) return failed(replaced.error().message);
    return {};
  }
  if (kind == PackageKind::Deb && !is_debian_package(bytes))
    return failed("install: the update is not a Debian package");
  if (kind == PackageKind::Rpm && !is_rpm_package(bytes)) return failed("install: the update is not an RPM package");
  auto file = write_private_temp_file(bytes, kind == PackageKind::Rpm ? ".rpm" : ".deb");
  if (!file) return failed(file.error().message);
  auto result = install_with_admin_rights(privileged_install_command(kind, *file, sha256_hex(bytes)));
  unlink(file->c_str());
  return result;
}

}  // namespace ovrix
