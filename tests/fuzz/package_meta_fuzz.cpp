// fuzz-sources: platform/package_meta.cpp platform/package_install.cpp platform/spawn.cpp platform/file_io.cpp platform/update_libs.cpp
// fuzz-packages: libarchive gio-2.0 gio-unix-2.0 libsodium libcurl
#include <cstddef>
#include <cstdint>

#include "platform/package_meta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  (void)ovrix::read_deb_identity(bytes);
  (void)ovrix::read_rpm_identity(bytes);
  (void)ovrix::parse_control_fields({reinterpret_cast<const char*>(data), size});
  return 0;
}
