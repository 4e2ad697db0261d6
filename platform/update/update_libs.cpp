/*
 * Opens three shared libraries on demand and hands out tables of their functions. Each loader
 * fills a static table through a Library object, checks that every name was found, runs the
 * library's start function where one is called for, and keeps the outcome in a static Result. Each
 * call passes that outcome through noted, which records the first failure for
 * update_library_failure.
 */
#include "platform/update/update_libs.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

// The shared-object names the build linked against (set by CMake from the
// development libraries); these defaults are Debian 12's.
#ifndef OVRIX_LIBCURL
#define OVRIX_LIBCURL "libcurl.so.4"
#endif
#ifndef OVRIX_LIBSODIUM
#define OVRIX_LIBSODIUM "libsodium.so.23"
#endif
#ifndef OVRIX_LIBARCHIVE
#define OVRIX_LIBARCHIVE "libarchive.so.13"
#endif

namespace ovrix {
namespace {

// One library opened for good (its functions are called until the process
// ends), with its functions looked up by name; the first one missing is kept.
class Library {
 public:
  explicit Library(const char* name) : name_(name) {
    // RTLD_NOW resolves the library's undefined symbols at once, so a broken dependency fails here
    // and not in the middle of a later call. RTLD_LOCAL keeps its symbols from satisfying lookups
    // by libraries loaded afterwards.
    handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      error_ = why ? why : std::string(name) + ": cannot be loaded";
    }
  }
  template <class F>
  void bind(const char* symbol, F& slot) {
    // After a failed open, error_ already holds the reason, and a missing symbol would only hide
    // it.
    if (!handle_) return;
    slot = reinterpret_cast<F>(dlsym(handle_, symbol));
    if (!slot && error_.empty()) error_ = std::string(name_) + ": " + symbol + " is missing";
  }
  const std::string& error() const { return error_; }

 private:
  const char* name_;
  void* handle_ = nullptr;
  std::string error_;
};

// Guards first_failure, because the three loaders and update_library_failure may run on different
// threads.
std::mutex failure_mutex;
std::string first_failure;

// A library that did not load is remembered for update_library_failure.
template <class T>
const Result<T>& noted(const Result<T>& loaded) {
  if (!loaded) {
    std::lock_guard lock(failure_mutex);
    if (first_failure.empty()) first_failure = loaded.error().message;
  }
  return loaded;
}

}  // namespace

std::optional<std::string> update_library_failure() {
  std::lock_guard lock(failure_mutex);
  if (first_failure.empty()) return std::nullopt;
  return first_failure;
}

Result<const CurlLibrary*> curl_library() {
  // The static is initialised once even if several threads arrive together; the others wait. A
  // failure is kept too, so a library that is missing now is not tried again until the program
  // restarts.
  static const Result<const CurlLibrary*> loaded = []() -> Result<const CurlLibrary*> {
    static CurlLibrary api;
    Library lib(OVRIX_LIBCURL);
    lib.bind("curl_global_init", api.global_init);
    lib.bind("curl_easy_init", api.easy_init);
    lib.bind("curl_easy_cleanup", api.easy_cleanup);
    lib.bind("curl_easy_setopt", api.easy_setopt);
    lib.bind("curl_easy_getinfo", api.easy_getinfo);
    lib.bind("curl_easy_perform", api.easy_perform);
    lib.bind("curl_easy_strerror", api.easy_strerror);
    lib.bind("curl_slist_append", api.slist_append);
    lib.bind("curl_slist_free_all", api.slist_free_all);
    // Must come before the table is used: a function that was not found is a null pointer, and
    // global_init is called next.
    if (!lib.error().empty()) return Error{lib.error()};
    // Once, before any other call, while no other thread uses the library.
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return Error{"the HTTP client cannot start"};
    return &api;
  }();
  return noted(loaded);
}

Result<const SodiumLibrary*> sodium_library() {
  static const Result<const SodiumLibrary*> loaded = []() -> Result<const SodiumLibrary*> {
    static SodiumLibrary api;
    // Needed only while loading, so it stays out of the table that callers get.
    decltype(&sodium_init) init = nullptr;
    Library lib(OVRIX_LIBSODIUM);
    lib.bind("sodium_init", init);
    lib.bind("sodium_base642bin", api.base642bin);
    lib.bind("crypto_generichash", api.generichash);
    lib.bind("crypto_sign_verify_detached", api.sign_verify_detached);
    if (!lib.error().empty()) return Error{lib.error()};
    // sodium_init returns 1 when the library was already started, so only a negative result is a
    // failure.
    if (init() < 0) return Error{"signature: the crypto library cannot start"};
    return &api;
  }();
  return noted(loaded);
}

Result<const ArchiveLibrary*> archive_library() {
  static const Result<const ArchiveLibrary*> loaded = []() -> Result<const ArchiveLibrary*> {
    static ArchiveLibrary api;
    Library lib(OVRIX_LIBARCHIVE);
    lib.bind("archive_read_new", api.read_new);
    lib.bind("archive_read_free", api.read_free);
    lib.bind("archive_read_support_format_ar", api.support_format_ar);
    lib.bind("archive_read_support_format_tar", api.support_format_tar);
    lib.bind("archive_read_support_filter_all", api.support_filter_all);
    lib.bind("archive_read_open_memory", api.open_memory);
    lib.bind("archive_read_next_header", api.next_header);
    lib.bind("archive_read_data", api.read_data);
    lib.bind("archive_entry_pathname", api.entry_pathname);
    lib.bind("archive_entry_size_is_set", api.entry_size_is_set);
    lib.bind("archive_entry_size", api.entry_size);
    if (!lib.error().empty()) return Error{lib.error()};
    return &api;
  }();
  return noted(loaded);
}

}  // namespace ovrix
