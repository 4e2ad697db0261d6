/*
 * Splits the process's null-separated command line into arguments, keeping empty ones.
 */
#include "platform/process_info.h"

#include <fstream>
#include <iterator>

namespace ovrix {

std::vector<std::string> own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    // The last argument may lack its null byte: "a\0\0b" gives "a", "" and "b".
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace ovrix
