// The libraries only updates need: libcurl (with its TLS stack), libsodium
// and libarchive. They are loaded when an update check first needs them,
// not at start (the first check runs 30 s after start): the program starts
// without their 16 shared objects and their relocations. Only the functions
// the updater calls are taken, typed by the libraries' own headers.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <sodium.h>

#include <optional>
#include <string>

#include "platform/core/result.h"

namespace ovrix {

struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

struct SodiumLibrary {
  decltype(&sodium_base642bin) base642bin = nullptr;
  decltype(&crypto_generichash) generichash = nullptr;
  decltype(&crypto_sign_verify_detached) sign_verify_detached = nullptr;
};

struct ArchiveLibrary {
  decltype(&archive_read_new) read_new = nullptr;
  decltype(&archive_read_free) read_free = nullptr;
  decltype(&archive_read_support_format_ar) support_format_ar = nullptr;
  decltype(&archive_read_support_format_tar) support_format_tar = nullptr;
  decltype(&archive_read_support_filter_all) support_filter_all = nullptr;
  decltype(&archive_read_open_memory) open_memory = nullptr;
  decltype(&archive_read_next_header) next_header = nullptr;
  decltype(&archive_read_data) read_data = nullptr;
  decltype(&archive_entry_pathname) entry_pathname = nullptr;
  decltype(&archive_entry_size_is_set) entry_size_is_set = nullptr;
  decltype(&archive_entry_size) entry_size = nullptr;
};

// Each is loaded once, on the first call, from the system's library path
// under the name the build linked against; libcurl is initialised
// (curl_global_init) and libsodium started (sodium_init) before they are
// handed out. An error when the library or one of its functions is missing;
// the libraries stay loaded for the rest of the run.
Result<const CurlLibrary*> curl_library();
Result<const SodiumLibrary*> sodium_library();
Result<const ArchiveLibrary*> archive_library();

// Why one of them did not load (the first that failed), once one has been
// tried and failed; nothing while every one tried so far loaded. Without
// them no update can be checked or verified, whatever the server says.
std::optional<std::string> update_library_failure();

}  // namespace ovrix
