// Small pieces of file writing shared by the stores and the installer.
#pragma once

#include <cstddef>

namespace ovrix {

// Writes all `size` bytes to `fd`, resuming after signals. False on any
// failure, with errno telling why.
bool write_all(int fd, const void* data, size_t size);

}  // namespace ovrix
