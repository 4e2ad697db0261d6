/*
 * Replaces files by way of a temporary one renamed over the name, so an interrupted write does not
 * leave half-written contents, and reads files up to a size limit. Callers first get a directory
 * descriptor, for instance from open_directory_nofollow(), and replace_file_at() does all its
 * steps relative to it, so renaming the folder or swapping a link on its path does not redirect
 * them. temp_name() and is_temp_name() must agree on the name pattern, because
 * remove_stale_temporaries() finds abandoned files by it.
 */
#include "platform/store/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "platform/core/gobject_ptr.h"
#include "platform/store/path_components.h"

namespace ovrix {

// write() may take only part of the data, so the loop goes on from where it stopped. On false,
// errno holds the reason, which callers put in their messages.
bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return does not set errno, so a value is supplied for the caller's message.
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  // Without this test, moving an object to itself would close the descriptor and then keep its
  // stale number.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

std::string reason(const std::string& what, int e) { return what + ": " + std::strerror(e); }

constexpr size_t kTempSuffix = 6;

bool is_temp_name(std::string_view entry, const std::string& name) {
  // For "a.json" the length is 6 + 2 + 6 = 14, as in ".a.json.Xy12Zq". Checking it first keeps the
  // indexes below in range.
  if (entry.size() != name.size() + 2 + kTempSuffix) return false;
  if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[name.size() + 1] != '.') return false;
  for (char c : entry.substr(name.size() + 2))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

std::string temp_name(const std::string& name) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // sizeof counts the closing null: 62 characters give 63, and 63 - 2 = 61 is the last valid
  // index.
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string t = "." + name + ".";
  for (size_t i = 0; i < kTempSuffix; ++i) t += kChars[pick(random)];
  return t;
}

// The kept files of `keep` move one place on ("<keep>" to "<keep>.1" …), the
// one in the last of `count` places dropped, so that "<keep>" is free.
void shift_kept(int dirfd, const std::string& keep, int count) {
  auto place = [&keep](int i) { return i == 0 ? keep : keep + "." + std::to_string(i); };
  if (count < 1) count = 1;
  ::unlinkat(dirfd, place(count - 1).c_str(), 0);
  // Goes from the last place to the first, so no file lands on one that has yet to move. With a
  // count of 3, ".2" is dropped, ".1" becomes ".2" and "<keep>" becomes ".1". Empty places make a
  // rename fail, which is ignored.
  for (int i = count - 2; i >= 0; --i) ::renameat(dirfd, place(i).c_str(), dirfd, place(i + 1).c_str());
}

}  // namespace

// Walks down from "/" one component at a time, each opened relative to the one before. O_NOFOLLOW
// on the whole path would guard only its last component.
Result<UniqueFd> open_directory_nofollow(const std::string& path, bool create) {
  if (path.empty() || path.front() != '/') return Error{"not an absolute path: " + path};
  UniqueFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return Error{reason("cannot open /", errno)};
  std::string walked;
  size_t pos = 1;
  while (auto part = next_path_component(path, pos)) {
    std::string comp(*part);
    walked += "/" + comp;
    if (comp == "..") return Error{"not a resolved path: " + path};
    // An existing entry is accepted here whatever it is; the open below decides whether it is a
    // real folder.
    if (create && ::mkdirat(dir.get(), comp.c_str(), 0755) != 0 && errno != EEXIST)
      return Error{reason("cannot create " + walked, errno)};
    int fd = ::openat(dir.get(), comp.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      int e = errno;
      // A link can be reported as ENOTDIR as well as ELOOP, because O_DIRECTORY is asked for
      // together with O_NOFOLLOW.
      if (e == ELOOP || e == ENOTDIR) return Error{walked + " is a link or not a folder"};
      return Error{reason("cannot open " + walked, e)};
    }
    dir = UniqueFd(fd);
  }
  // Readable when it may be, so the directory can be flushed after a rename.
  int readable = ::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Reopening "." gives the same directory. If it may not be read, the O_PATH descriptor stays and
  // still serves for calls relative to it.
  if (readable >= 0) dir = UniqueFd(readable);
  return dir;
}

Result<UniqueFd> open_user_file_folder(const UserFile& file) {
  if (file.root.empty() || file.root.front() != '/') return Error{"not an absolute path: " + file.root};
  if (g_mkdir_with_parents(file.root.c_str(), 0755) != 0) return Error{reason("cannot create " + file.root, errno)};
  // Links in the root itself are allowed and resolved here; below the root, the walk refuses them.
  std::unique_ptr<char, decltype(&free)> root(realpath(file.root.c_str(), nullptr), &free);
  if (!root) return Error{reason("cannot open " + file.root, errno)};
  GCharPtr folder(g_path_get_dirname(file.relative.c_str()));
  return open_directory_nofollow(std::string(root.get()) + "/" + folder.get(), true);
}

Result<void> replace_file_at(int dirfd, const std::string& name, std::string_view data, const ReplaceOptions& options) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return Error{"invalid file name: " + name};
  struct stat old;
  bool exists = ::fstatat(dirfd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return Error{reason("cannot write " + name, errno)};
  if (exists && S_ISLNK(old.st_mode) && options.refuse_link)
    return Error{"cannot write " + name + ": it is a symbolic link"};
  if (exists && S_ISDIR(old.st_mode)) return Error{"cannot write " + name + ": it is a folder"};
  // Only a plain file passes its permission bits on to its replacement.
  bool keep_mode = exists && S_ISREG(old.st_mode);

  std::string tmp;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    tmp = temp_name(name);
    // Private until it has its final bits; a new file gets the usual ones.
    int f = ::openat(dirfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     keep_mode ? 0600 : options.new_mode);
    if (f >= 0)
      fd = UniqueFd(f);
    else if (errno != EEXIST)
      return Error{reason("cannot create a temporary file for " + name, errno)};
  }
  if (!fd) return Error{"cannot create a temporary file for " + name};
  // The error number is passed by value, so the unlinkat() here cannot change what is reported.
  auto fail = [&](const std::string& what, int e) -> Result<void> {
    ::unlinkat(dirfd, tmp.c_str(), 0);
    return Error{reason(what, e)};
  };
  if (!write_all(fd.get(), data.data(), data.size())) return fail("cannot write " + name, errno);
  // Sets the old bits exactly, as fchmod() is not subject to the umask: a st_mode of 0100640 gives
  // 0640.
  if (keep_mode && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail("cannot write " + name, errno);
  // The data must reach the disk before the rename; otherwise a crash could leave the name
  // pointing to incomplete contents.
  if (::fsync(fd.get()) != 0) return fail("cannot write " + name, errno);
  // release() gives the descriptor up first, so the destructor does not close the same number
  // again. Some write errors are reported only by close().
  if (::close(fd.release()) != 0) return fail("cannot write " + name, errno);

  if (exists && !options.keep_old_as.empty()) {
    const char* keep = options.keep_old_as.c_str();
    shift_kept(dirfd, options.keep_old_as, options.keep_count);
    // linkat() does not overwrite, so the name must be free even if the shift could not move its
    // file.
    if (::unlinkat(dirfd, keep, 0) != 0 && errno != ENOENT) return fail("cannot keep the old " + name, errno);
    // A second name for the old file, so the name itself is never missing;
    // where hard links are not possible, the old file is moved.
    if (::linkat(dirfd, name.c_str(), dirfd, keep, 0) != 0 && ::renameat(dirfd, name.c_str(), dirfd, keep) != 0)
      return fail("cannot keep the old " + name, errno);
  }
  if (::renameat(dirfd, tmp.c_str(), dirfd, name.c_str()) != 0) return fail("cannot replace " + name, errno);
  // The rename itself reaches the disk (a directory opened only for paths
  // cannot be flushed; nothing else can go wrong here).
  ::fsync(dirfd);
  return Ok();
}

// A missing file leaves found false; any other failure sets found and a reason in refused. The
// text is filled in only after a complete read, so a partial one is not returned.
FileRead read_file_limited(const std::string& path, size_t max_bytes) {
  FileRead r;
  // Not blocking: opening a pipe with no writer returns at once.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    int e = errno;
    if (e == ENOENT) return r;
    r.found = true;
    r.refused = reason("cannot read " + path, e);
    return r;
  }
  r.found = true;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    r.refused = reason("cannot read " + path, errno);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.refused = path + " is not a plain file";
    return r;
  }
  // Refuses an oversized file before reading any of it; the check in the loop covers later growth.
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    r.refused = path + " is larger than " + std::to_string(max_bytes) + " bytes";
    return r;
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.refused = reason("cannot read " + path, errno);
      return r;
    }
    if (n == 0) break;
    // A file that grew while it was read is held to the limit all the same.
    if (text.size() + static_cast<size_t>(n) > max_bytes) {
      r.refused = path + " is larger than " + std::to_string(max_bytes) + " bytes";
      return r;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  r.text = std::move(text);
  return r;
}

// The pattern also matches a temporary file still being written, so this belongs before the first
// write to the name, where KvStore::load() calls it.
void remove_stale_temporaries(const std::string& dir, const std::string& name) {
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  if (!d) return;
  while (dirent* e = ::readdir(d.get())) {
    if (!is_temp_name(e->d_name, name)) continue;
    struct stat st;
    // Only the user's own plain files are removed; a link is examined itself, not its target.
    if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      ::unlinkat(::dirfd(d.get()), e->d_name, 0);
  }
}

}  // namespace ovrix
