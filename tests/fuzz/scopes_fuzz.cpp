// fuzz-sources: platform/bridge/scopes.cpp capabilities/access_table.cpp
// fuzz-packages: glib-2.0
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capabilities/access_table.h"
#include "platform/bridge/scopes.h"

namespace {

const ovrix::AccessTable& table() {
  static const ovrix::AccessTable t = ovrix::main_capability();
  return t;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  // The glob on its own: "pattern\ntext".
  size_t nl = input.find('\n');
  if (nl != std::string_view::npos) (void)ovrix::scope_glob_match(input.substr(0, nl), input.substr(nl + 1));

  // An accepted address is always an http or https one.
  auto url = ovrix::check_url_scope(table().scopes.at(ovrix::kUrlScope), input);
  if (url && !starts_with(*url, "http://") && !starts_with(*url, "https://")) __builtin_trap();

  // An accepted path lies below one of the directories, with nothing left to
  // resolve in it.
  static const ovrix::ScopeDirs dirs{{"HOME", "/nonexistent-ovrix-home"}, {"TEMP", "/nonexistent-ovrix-tmp"}};
  auto path = ovrix::check_path_scope(table().scopes.at(ovrix::kFileScope), dirs, input);
  if (path) {
    const std::string& p = *path;
    if (!starts_with(p, "/nonexistent-ovrix-home/") && !starts_with(p, "/nonexistent-ovrix-tmp/")) __builtin_trap();
    if (p.find("/../") != std::string::npos || p.find("/./") != std::string::npos ||
        p.find("//") != std::string::npos || p.back() == '/')
      __builtin_trap();
  }
  return 0;
}
