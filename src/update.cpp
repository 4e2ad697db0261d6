#include "src/update.h"

#include <glib.h>

#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "platform/core/fatal.h"
#include "platform/update/update_libs.h"
#include "platform/update/updater.h"
#include "src/settings.h"

namespace ovrix {

std::string UpdateReadyPayload::to_json() const {
  nlohmann::ordered_json j;
  j["force"] = force;
  j["notes"] = notes;
  j["version"] = version;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> update_endpoint_template(std::string_view server_addr) {
  while (!server_addr.empty() && server_addr.back() == '/') server_addr.remove_suffix(1);
  if (server_addr.empty()) return std::nullopt;
  return std::string(server_addr) + std::string(kUpdateEndpointPath);
}

void notify_no_update(bool manual, const App& app) {
  if (manual) (void)app.events().emit_to("main", "update:none", "null");
}

void emit_update_ready(const App& app, const UpdateReadyPayload& payload) {
  (void)app.events().emit_to("main", "update:ready", payload.to_json());
}

namespace {

void emit_failure_reason(const App& app, std::string_view reason) {
  nlohmann::ordered_json j;
  j["reason"] = reason;
  (void)app.events().emit_to("main", "update:failed", j.dump());
}

}  // namespace

void emit_update_failed(const App& app, InstallEnd why) { emit_failure_reason(app, install_end_name(why)); }

void emit_update_unavailable(const App& app) { emit_failure_reason(app, kUpdatesUnavailable); }

bool PendingUpdateSlot::renew(const ReleaseInfo& release) {
  std::lock_guard lock(mutex);
  if (!pending) return false;
  const ReleaseInfo& held = pending->release;
  if (held.version != release.version || held.url != release.url || held.signature != release.signature) return false;
  pending->release = release;
  return true;
}

bool UpdateChecks::begin(bool manual) {
  std::lock_guard lock(mutex);
  requested = requested || manual;
  if (running) return false;
  running = true;
  return true;
}

bool UpdateChecks::end() {
  bool any = false;
  {
    std::lock_guard lock(mutex);
    any = requested;
    running = false;
    requested = false;
  }
  ended.notify_all();
  return any;
}

bool UpdateChecks::tell_unavailable(bool requested) {
  std::lock_guard lock(mutex);
  if (!requested && told_unavailable) return false;
  told_unavailable = true;
  return true;
}

void UpdateChecks::wait_until_idle() {
  std::unique_lock lock(mutex);
  ended.wait(lock, [this] { return !running; });
}

namespace {

std::shared_ptr<UpdateChecks> update_checks(const App& app) {
  if (auto checks = app.state().get<UpdateChecks>()) return checks;
  app.state().manage(std::make_shared<UpdateChecks>());  // the first one registered wins
  return app.state().get<UpdateChecks>();
}

// What steps 1 to 6 found: a newer release, or nothing when the check
// stopped; `unavailable` when it stopped because the libraries updates need
// did not load.
struct Found {
  std::optional<std::pair<Updater, ReleaseInfo>> release;
  bool unavailable = false;
};

Found find_release(const App& app) {
  auto store = settings_store(app);
  if (!store) return {};
  auto addr = (*store)->get("server_addr");
  if (!addr || !addr->is_string()) return {};
  auto endpoint = update_endpoint_template(addr->get<std::string>());
  if (!endpoint) return {};
  GUri* uri = g_uri_parse(endpoint->c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return {};
  g_uri_unref(uri);
  auto updater = Updater::build(app, *endpoint);
  if (!updater) return {};
  auto release = updater->check();
  if (!release) return {std::nullopt, update_library_failure().has_value()};
  if (!*release) return {};
  return {std::make_pair(std::move(*updater), std::move(**release))};
}

// A check that could not be made or verified for want of the libraries
// updates need: the user hears it (error toast) whenever they asked, and once
// per run from the periodic checks, never every six hours.
void tell_unavailable(const App& app, UpdateChecks& checks, bool requested) {
  if (checks.tell_unavailable(requested)) emit_update_unavailable(app);
}

// The check that `checks` was begun for; every outcome ends it before the
// page hears of it, so a request that comes after the answer starts a check
// of its own and none is left unanswered.
void run_check(const App& app, UpdateChecks& checks) {
  auto found = find_release(app);
  if (!found.release) {
    bool requested = checks.end();
    if (found.unavailable)
      tell_unavailable(app, checks, requested);
    else
      notify_no_update(requested, app);
    return;
  }
  auto& [updater, release] = *found.release;
  UpdateReadyPayload payload;
  payload.force = answer_forces_update(release.answer);
  payload.notes = release.notes.value_or("");
  payload.version = release.version;
  auto slot = app.state().get<PendingUpdateSlot>();

  // A check close after another (the periodic one and one asked for) finds
  // the release whose package the other downloaded and verified: one
  // download for both, the package in hand is offered again.
  if (!slot || !slot->renew(release)) {
    // From here on nothing is reported on failure, also for a requested
    // check, except that the libraries to verify the package did not load.
    auto package = updater.download(release);
    if (!package) {
      bool requested = checks.end();
      if (update_library_failure()) tell_unavailable(app, checks, requested);
      return;
    }
    if (slot) {
      std::lock_guard lock(slot->mutex);
      slot->pending.reset();
      slot->pending = PendingUpdate{std::move(release), std::move(*package)};
    }
  }
  checks.end();
  emit_update_ready(app, payload);
}

}  // namespace

void check_for_update(const App& app, bool manual) {
  auto checks = update_checks(app);
  if (!checks->begin(manual)) {
    checks->wait_until_idle();
    return;
  }
  run_check(app, *checks);
}

void on_app_restart_update(const App& app, const std::string& payload) {
  (void)payload;
  auto slot = app.state().get<PendingUpdateSlot>();
  if (!slot) return;
  std::optional<PendingUpdate> taken;
  {
    std::lock_guard lock(slot->mutex);
    taken.swap(slot->pending);
  }
  if (!taken) return;
  // Installing waits for the package tool and perhaps a password dialog; page
  // events arrive on the GUI thread, so the wait happens on a thread of its own
  // and the window keeps drawing meanwhile.
  auto install = [app](PendingUpdate update) {
    auto installed = install_update(app, update.package);
    if (installed) {
      app.restart();
      return;
    }
    // A failed install drops the package; the next check offers it again.
    // The user hears why it ended (the offer's dialog has closed).
    emit_update_failed(app, installed.error().end);
  };
  try {
    std::thread(install, std::move(*taken)).detach();
  } catch (const std::system_error&) {
    install(std::move(*taken));
  }
}

void run_update_schedule(const UpdateSchedule& schedule, const std::function<void()>& check) {
  schedule.sleep(schedule.first_check_delay);
  for (;;) {
    check();
    schedule.sleep(schedule.check_interval);
  }
}

void run_update_thread(App app) {
  auto custom = app.state().get<UpdateSchedule>();
  UpdateSchedule schedule = custom ? *custom : UpdateSchedule{};
  run_update_schedule(schedule, [&app] { check_for_update(app, false); });
}

void start_update_thread(const App& app) {
  try {
    std::thread(run_update_thread, app).detach();
  } catch (const std::system_error& e) {
    fatal("failed to spawn thread", e.what());
  }
}

void on_app_check_update(const App& app, const std::string& payload) {
  (void)payload;
  auto checks = update_checks(app);
  if (!checks->begin(true)) return;  // the running check answers this request too
  try {
    std::thread([app, checks] { run_check(app, *checks); }).detach();
  } catch (const std::system_error& e) {
    fatal("failed to spawn thread", e.what());
  }
}

}  // namespace ovrix
