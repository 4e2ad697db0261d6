#include "platform/package_install.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/file_io.h"
#include "platform/gobject_ptr.h"
#include "platform/spawn.h"

#ifndef OVRIX_PACKAGE_KIND
#define OVRIX_PACKAGE_KIND "deb"
#endif

namespace ovrix {
namespace {

constexpr const char* kPasswordTitle = "Authentication Required";
constexpr const char* kPasswordText = "Enter your password to install the update:";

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
    if (!text_.empty()) sodium_memzero(text_.data(), text_.size());
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

struct Outcome {
  bool spawned = false;
  bool missing = false;  // not spawned because the program is not there
  int status = -1;       // exit status, -1 when it did not exit normally
};

// Runs argv (looked up on PATH, no shell). `input` goes to its standard
// input; its standard output is captured into `output` when asked for, else
// discarded like its standard error.
Outcome run(const std::vector<std::string>& args, const std::string* input, Secret* output) {
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int flags = G_SUBPROCESS_FLAGS_STDERR_SILENCE;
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
  GErrorOut comm_error;
  g_subprocess_communicate(proc.get(), stdin_bytes.get(), nullptr, output ? &stdout_bytes : nullptr, nullptr,
                           comm_error.out());
  if (stdout_bytes) {
    gsize size = 0;
    auto* data = static_cast<char*>(g_bytes_unref_to_data(stdout_bytes, &size));
    // Room for the line break added later, so the text never moves (a
    // moved buffer would leave an unwiped copy behind).
    output->text().reserve(size + 1);
    output->text().assign(data, size);
    sodium_memzero(data, size);
    g_free(data);
  }
  if (comm_error) g_subprocess_wait(proc.get(), nullptr, nullptr);
  if (g_subprocess_get_if_exited(proc.get())) outcome.status = g_subprocess_get_exit_status(proc.get());
  return outcome;
}

// Asks for the password with zenity, or kdialog when zenity is not there.
// Nothing when neither can be started or the user cancels.
bool ask_password(Secret& password) {
  const std::vector<std::vector<std::string>> dialogs = {
      {"zenity", "--password", "--title", kPasswordTitle, "--text", kPasswordText},
      {"kdialog", "--title", kPasswordTitle, "--password", kPasswordText},
  };
  for (const auto& dialog : dialogs) {
    Outcome o = run(dialog, nullptr, &password);
    if (!o.spawned) continue;
    if (o.status != 0) return false;
    std::string& text = password.text();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return true;
  }
  return false;
}

Result<void> install_with_admin_rights(const std::vector<std::string>& command) {
  std::vector<std::string> pkexec = {"pkexec"};
  pkexec.insert(pkexec.end(), command.begin(), command.end());
  Outcome o = run(pkexec, nullptr, nullptr);
  if (o.spawned && o.status == 0) return Ok();
  // Only a system without pkexec asks for the password itself. pkexec's own
  // answer stands: 126 is the user's cancel, 127 a refusal, anything else the
  // package tool's failure.
  if (!o.missing) {
    if (o.status == 126) return Error{"install: cancelled"};
    if (o.status == 127 || !o.spawned) return Error{"install: no administrator rights"};
    return Error{"install: the package tool failed"};
  }

  Secret password;
  if (!ask_password(password)) return Error{"install: no administrator rights"};
  // The password travels only on sudo's standard input.
  password.text().push_back('\n');
  std::vector<std::string> sudo = {"sudo", "-S"};
  sudo.insert(sudo.end(), command.begin(), command.end());
  o = run(sudo, &password.text(), nullptr);
  if (o.spawned && o.status == 0) return Ok();
  return Error{"install: the package tool failed"};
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

std::vector<std::string> install_command(PackageKind kind, const std::string& file) {
  if (kind == PackageKind::Rpm) return {"rpm", "-U", file};
  return {"dpkg", "-i", file};
}

Result<void> install_package(PackageKind kind, std::span<const uint8_t> bytes) {
  if (kind == PackageKind::AppImage) {
    if (!is_elf_executable(bytes)) return Error{"install: the update is not an AppImage"};
    return replace_appimage(bytes);
  }
  if (kind == PackageKind::Deb && !is_debian_package(bytes))
    return Error{"install: the update is not a Debian package"};
  if (kind == PackageKind::Rpm && !is_rpm_package(bytes)) return Error{"install: the update is not an RPM package"};
  auto file = write_private_temp_file(bytes, kind == PackageKind::Rpm ? ".rpm" : ".deb");
  if (!file) return file.error();
  auto result = install_with_admin_rights(install_command(kind, *file));
  unlink(file->c_str());
  return result;
}

}  // namespace ovrix
