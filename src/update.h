// The updater: one check (check_for_update) derives the endpoint from the
// stored server address, downloads and verifies a newer release, keeps it in
// the pending_update slot and offers it to the page with "update:ready";
// "app:restart-update" installs it and restarts. Checks run 30 s after start
// and then every 6 hours on update_thread, and on "app:check-update".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/sleep.h"
#include "platform/update_answer.h"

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
};

struct UpdateReadyPayload {
  bool force = false;
  std::string notes;
  std::string version;
  // {"force":…,"notes":…,"version":…}, keys in this order.
  std::string to_json() const;
};

inline constexpr std::string_view kUpdateEndpointPath =
    "/api/desktop/latest?platform={{target}}&arch={{arch}}&version={{current_version}}";

// The stored server address without its trailing "/"s, followed by the
// endpoint path; nothing when no address is left.
std::optional<std::string> update_endpoint_template(std::string_view server_addr);

// One full check; `manual` for a requested one. Blocks until it is over.
void check_for_update(const App& app, bool manual);
// "update:none" to the window "main", for a requested check only.
void notify_no_update(bool manual, const App& app);
void emit_update_ready(const App& app, const UpdateReadyPayload& payload);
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
// Listener of "app:check-update": starts one requested check and returns.
void on_app_check_update(const App& app, const std::string& payload);

}  // namespace ovrix
