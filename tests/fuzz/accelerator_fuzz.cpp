// fuzz-sources: platform/desktop/accelerator.cpp
// fuzz-packages:
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/desktop/accelerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = ovrix::parse_accelerator(text);
  if (!parsed) {
    if (parsed.error().message.empty()) __builtin_trap();
    return 0;
  }
  // Whatever parses names one real key and gives a trigger for the portal.
  if (parsed->keysym == 0 || parsed->key_name.empty() || parsed->modifiers > 0xf) __builtin_trap();
  if (parsed->portal_trigger().size() < parsed->key_name.size()) __builtin_trap();
  // Prefixing a modifier keeps the key.
  std::string with_ctrl = "Ctrl+" + std::string(text);
  auto again = ovrix::parse_accelerator(with_ctrl);
  if (again && again->keysym != parsed->keysym) __builtin_trap();
  return 0;
}
