// Small pieces of file writing shared by the stores, the file service and the
// installer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/result.h"

namespace ovrix {

// Writes all `size` bytes to `fd`, resuming after signals. False on any
// failure, with errno telling why.
bool write_all(int fd, const void* data, size_t size);

// An open file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens an absolute directory without following a symbolic link anywhere on
// the way: every component must be a real directory, as it was when the path
// was resolved and checked. Writes relative to it then land in that
// directory, whatever is renamed or linked in its path later. With `create`,
// missing directories are made on the way (0755 before the umask).
Result<UniqueFd> open_directory_nofollow(const std::string& path, bool create = false);

// A file of the program's below one of the user's own directories: `root`
// (the data or configuration directory: links there are the user's own
// arrangement and are followed) and `relative` (the program's folder, its
// subfolders and the file: no link in it is followed when it is written).
struct UserFile {
  std::string root;
  std::string relative;
  std::string path() const { return root + "/" + relative; }
};

// Opens the folder of `file`, making what is missing: the root as the user
// has it, below it only real directories. A folder of the program's that is
// a link (or not a folder) is an error, and nothing is made behind it.
Result<UniqueFd> open_user_file_folder(const UserFile& file);

struct ReplaceOptions {
  // Permission bits of a file that did not exist yet (the umask applies).
  // An existing file's bits are kept.
  mode_t new_mode = 0644;
  // An existing symbolic link at the name is an error; otherwise the link
  // itself is replaced by the file (its target is never written).
  bool refuse_link = false;
  // When not empty, the old file is kept under this name in the same
  // directory before the new one takes its place; files kept before move on
  // to "<keep_old_as>.1", ".2" … and only `keep_count` are kept in all, the
  // oldest going first.
  std::string keep_old_as;
  int keep_count = 1;
};

// Replaces `name` in the directory `dirfd` with `data`: a temporary file
// ".<name>.XXXXXX" in the same directory is written, flushed and given the
// permission bits, renamed over the name, and the directory is flushed. An
// interrupted write leaves the old file whole. The name gets a new file:
// other hard links to the old one keep the old contents.
Result<void> replace_file_at(int dirfd, const std::string& name, std::string_view data,
                             const ReplaceOptions& options = {});

// Removes what interrupted replaces of `name` left in the directory (regular
// files ".<name>.XXXXXX" of this user).
void remove_stale_temporaries(const std::string& dir, const std::string& name);

// A file the program reads back (its settings, its window state).
struct FileRead {
  bool found = false;  // something is at the path
  // Its contents; empty with `refused` set when it is not a plain file, is
  // larger than the limit or cannot be read (none of it is read then).
  std::string text;
  std::string refused;  // why it was not read, empty when it was
};

// Reads the file at `path` (following links), at most `max_bytes`. Nothing
// ever waits here for a writer: a pipe, a device or a folder is refused
// without being read, as is a file over the limit.
FileRead read_file_limited(const std::string& path, size_t max_bytes);

}  // namespace ovrix
