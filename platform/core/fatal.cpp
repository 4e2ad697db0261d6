/*
 * Writes both texts by length, since a string_view need not end in a zero byte, and flushes before
 * aborting.
 */
#include "platform/core/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace ovrix {

void fatal(std::string_view message, std::string_view description) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  if (!description.empty()) {
    std::fputs(": ", stderr);
    std::fwrite(description.data(), 1, description.size(), stderr);
  }
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace ovrix
