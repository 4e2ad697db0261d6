// The updater: one check (check_for_update) derives the endpoint from the
// stored server address, downloads and verifies a newer release, keeps it in
// the pending_update slot and offers it to the page with "update:ready";
// "app:restart-update" installs it and restarts, or tells the page with
// "update:failed" why it did not. A check that cannot be made or verified for
// want of the update libraries says so with "update:failed" too. Checks run 30 s after start and then every
// 6 hours on update_thread, and on "app:check-update"; one at a time, and a
// check that finds the release whose package waits in the slot offers that
// package again instead of downloading it a second time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/sleep.h"
#include "platform/update/package_install.h"
#include "platform/update/update_answer.h"

namespace ovrix {

struct PendingUpdate {
  ReleaseInfo release;
  std::vector<uint8_t> package;  // downloaded and verified
};

// The pending_update slot: at most one pending update at a time, the newest
// download wins. Registered empty by setup_app.
struct PendingUpdateSlot {
  std::mutex mutex;
  std::optional<PendingUpdate> pending;

  // When the slot holds the package of `release` (the same version at the
  // same address with the same signature, so the same bytes, verified
  // already), takes the new answer for it (its notes, whether it is forced)
  // and answers true; otherwise leaves the slot as it is.
  bool renew(const ReleaseInfo& release);
};

struct UpdateReadyPayload {
  bool force = false;
  std::string notes;
  std::string version;
  // {"force":…,"notes":…,"version":…}, keys in this order.
  std::string to_json() const;
};

// One check at a time: a check asked for while one runs joins it, and that
// check's answer is the answer to every request that joined it. Found in the
// state registry (registered on first use).
struct UpdateChecks {
  std::mutex mutex;
  std::condition_variable ended;
  bool running = false;
  bool requested = false;         // a requested check runs or joined the running one
  bool told_unavailable = false;  // the page heard that updates cannot be checked

  // True when the caller starts a check now; false when it joined the one
  // that runs.
  bool begin(bool manual);
  // Ends the running check; true when a requested check ran or joined it.
  bool end();
  // Waits until no check runs.
  void wait_until_idle();
  // Whether to tell the page that updates cannot be checked: always for a
  // requested check, for the periodic ones only the first time in a run.
  bool tell_unavailable(bool requested);
};

inline constexpr std::string_view kUpdateEndpointPath =
    "/api/desktop/latest?platform={{target}}&arch={{arch}}&version={{current_version}}";

// The stored server address without its trailing "/"s, followed by the
// endpoint path; nothing when no address is left.
std::optional<std::string> update_endpoint_template(std::string_view server_addr);

// One full check; `manual` for a requested one. Blocks until it is over;
// while another check runs, it joins that one and waits for its end.
void check_for_update(const App& app, bool manual);
// "update:none" to the window "main", for a requested check only.
void notify_no_update(bool manual, const App& app);
void emit_update_ready(const App& app, const UpdateReadyPayload& payload);
// "update:failed" to the window "main": {"reason": "cancelled" | "refused" |
// "failed"}, when an accepted update was not installed.
void emit_update_failed(const App& app, InstallEnd why);
// The reason of "update:failed" when updates could not be checked or
// verified at all: a library they need (libcurl, libsodium, libarchive) did
// not load. Plain network failures tell nothing.
inline constexpr std::string_view kUpdatesUnavailable = "unavailable";
void emit_update_unavailable(const App& app);
// Listener of "app:restart-update": installs the pending update and restarts.
void on_app_restart_update(const App& app, const std::string& payload);

// ---- scheduling ----

struct UpdateSchedule {
  std::chrono::seconds first_check_delay{30};
  std::chrono::seconds check_interval{21600};
  std::function<void(std::chrono::nanoseconds)> sleep = sleep_monotonic;
};

// Sleeps first_check_delay, then checks, sleeps check_interval after each
// check has ended, and so on for ever.
[[noreturn]] void run_update_schedule(const UpdateSchedule& schedule, const std::function<void()>& check);
// Body of update_thread: the schedule with periodic checks. An UpdateSchedule
// registered in the state registry replaces the default one.
[[noreturn]] void run_update_thread(App app);
// Starts update_thread, detached; a failure to start it is fatal.
void start_update_thread(const App& app);
// Listener of "app:check-update": starts one requested check and returns; a
// check that runs already takes the request (no second check, no thread).
void on_app_check_update(const App& app, const std::string& payload);

}  // namespace ovrix
