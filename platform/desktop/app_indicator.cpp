/*
 * Finds the tray library at run time and fills a table of function pointers from it.
 * load_app_indicator goes through the names in order and collects the reason for each failure;
 * app_indicator runs it once and hands out the same table from then on.
 */
#include "platform/desktop/app_indicator.h"

#include <dlfcn.h>

#include "platform/core/fatal.h"

namespace ovrix {
namespace {

template <class F>
bool bind(void* handle, const char* symbol, F& slot) {
  slot = reinterpret_cast<F>(dlsym(handle, symbol));
  return slot != nullptr;
}

}  // namespace

Result<AppIndicatorApi> load_app_indicator(std::span<const char* const> candidates) {
  std::string tried;
  for (const char* name : candidates) {
    if (!tried.empty()) tried += "; ";
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // dlerror clears its message when read, so it is called once and its result kept.
      const char* why = dlerror();
      tried += why ? why : name;
      continue;
    }
    AppIndicatorApi api;
    api.library = name;
    // The chain stops at the first missing function, and the half-filled table is dropped with
    // this candidate.
    if (bind(handle, "app_indicator_new_with_path", api.new_with_path) &&
        bind(handle, "app_indicator_set_status", api.set_status) &&
        bind(handle, "app_indicator_set_menu", api.set_menu) &&
        bind(handle, "app_indicator_set_icon_full", api.set_icon_full)) {
      (void)bind(handle, "app_indicator_set_title", api.set_title);
      return api;  // never closed: the library has registered its GTypes
    }
    tried += std::string(name) + ": a required function is missing";
    dlclose(handle);
  }
  return Error{tried.empty() ? std::string("no library names given") : tried};
}

const AppIndicatorApi& app_indicator() {
  // The first call does the loading; C++ makes other threads wait for it.
  static const AppIndicatorApi api = [] {
    auto loaded = load_app_indicator(kAppIndicatorLibraries);
    if (!loaded)
      fatal(
          "cannot load the application-indicator library (libayatana-appindicator3 or libappindicator3) for the "
          "tray icon",
          loaded.error().message);
    return std::move(loaded).value();
  }();
  return api;
}

}  // namespace ovrix
