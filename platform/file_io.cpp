/*
 * Repeats write(2) until the descriptor has taken the whole buffer.
 */
#include "platform/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace ovrix {

bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return leaves errno unset, so EIO gives callers a reason.
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace ovrix
