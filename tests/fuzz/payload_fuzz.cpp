// fuzz-sources: src/payload.cpp
// fuzz-packages: glib-2.0
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ovrix::read_unsigned_payload(text);
  (void)ovrix::read_signed_payload(text);
  std::string t = ovrix::read_text_payload(text);
  // The text reader only ever shortens its input.
  if (t.size() > size) __builtin_trap();
  return 0;
}
