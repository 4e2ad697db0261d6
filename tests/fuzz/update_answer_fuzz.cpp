// fuzz-sources: platform/update/update_answer.cpp platform/update/semver.cpp platform/core/bounded_json.cpp
// fuzz-packages: glib-2.0
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/update/update_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> keys = {"linux-x86_64-deb", "linux-x86_64"};
  // Parsed once, on the first input; the dereference relies on this literal being a valid version.
  static const ovrix::SemVer current = *ovrix::SemVer::parse("1.0.1");
  auto r = ovrix::read_update_answer(text, current, keys);
  if (r && *r) {
    // A release is always newer and always names its package.
    auto v = ovrix::SemVer::parse((*r)->version);
    // The order matters: !v ends the test before *v is read. A release of 1.0.1 traps too, as it
    // equals current.
    if (!v || !(*v > current) || (*r)->url.empty()) __builtin_trap();
    (void)ovrix::answer_forces_update((*r)->answer);
  }
  (void)ovrix::is_rfc3339(text);
  (void)ovrix::fill_endpoint(text, {"linux", "x86_64", "1.0.1", "deb"});
  // A refused input ends here too, as refusal is a normal outcome.
  return 0;
}
