// fuzz-sources: platform/update/minisign.cpp platform/update/update_libs.cpp
// fuzz-packages: libsodium libcurl libarchive
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/update/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The same bytes as a key, as a signature, and split into both.
  (void)ovrix::parse_minisign_public_key(text);
  auto sig = ovrix::parse_minisign_signature(text);
  size_t half = size / 2;
  auto r = ovrix::verify_minisign(text.substr(0, half), text.substr(half), {data, size});
  if (sig) {
    ovrix::MinisignPublicKey key;
    key.key_id = sig->key_id;
    // An all-zero key never verifies anything.
    if (ovrix::verify_minisign(key, *sig, {data, size})) __builtin_trap();
  }
  (void)r;
  return 0;
}
