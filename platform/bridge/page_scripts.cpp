#include <iterator>

#include "capabilities/app_config.h"
#include "platform/core/fatal.h"

// platform/bridge/page_scripts/*.js, compiled in by tools/bin2cpp in this order.
std::span<const std::span<const uint8_t>> shell_page_script_sources();

namespace ovrix {

std::vector<PageScript> shell_page_scripts() {
  // The core script first: it defines the shell object that the others extend.
  static const char* const kNames[] = {"core",         "autostart", "clipboard", "dialog", "fs",      "global_shortcut",
                                       "notification", "opener",    "process",   "store",  "updater", "window_state"};
  auto sources = shell_page_script_sources();
  if (sources.size() != std::size(kNames)) fatal("invalid page scripts", "the build embedded a different set");
  std::vector<PageScript> scripts;
  for (size_t i = 0; i < sources.size(); ++i)
    scripts.push_back({kNames[i], std::string(reinterpret_cast<const char*>(sources[i].data()), sources[i].size())});
  return scripts;
}

}  // namespace ovrix
