// fuzz-sources: platform/update/package_meta.cpp platform/update/package_install.cpp platform/core/spawn.cpp platform/store/file_io.cpp platform/update/update_libs.cpp
// fuzz-packages: libarchive gio-2.0 gio-unix-2.0 libsodium libcurl
#include <cstddef>
#include <cstdint>

#include "platform/update/package_meta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  (void)ovrix::read_deb_identity(bytes);
  (void)ovrix::read_rpm_identity(bytes);
  (void)ovrix::parse_control_fields({reinterpret_cast<const char*>(data), size});
  return 0;
}
