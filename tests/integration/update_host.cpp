// A test host for the updater: the real shell start-up (register_services,
// setup_app and everything they install) around the fixture console, with
// the public key given on the command line. It speaks a line protocol:
//   stdin  "emit <name> <payload>"   emits the event on the event bus
//          "ping"                    answered with "pong" once the lines
//                                    before it have been handled
//          "idle"                    answered with "idle" once no update
//                                    check runs (a check asked for before
//                                    has ended, whatever its outcome)
//   stdout "ready <pid> <arguments>" once setup_app has run
//          "event <target> <name> <payload>" for every event sent to a page
// End of input ends the host. Options: --pubkey=<Base64 of the key file>,
// --first-check=<seconds> (the periodic checks' first delay; default one hour),
// --interval=<seconds> (between periodic checks; default six hours),
// --max-package=<bytes>, --download-timeout=<seconds>, --stall=<seconds>
// (the download's limits; defaults those of the product).
#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "capabilities/app_config.h"
#include "platform/core/fatal.h"
#include "platform/core/shell.h"
#include "platform/update/updater.h"
#include "src/setup.h"
#include "src/update.h"
#include "src/window.h"

const ovrix::EmbeddedAssets& fixture_assets();

namespace {

std::mutex out_mutex;

void say(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* app = static_cast<ovrix::App*>(data);
  char* raw = nullptr;
  gsize len = 0;
  GIOStatus status = g_io_channel_read_line(channel, &raw, &len, nullptr, nullptr);
  if (status != G_IO_STATUS_NORMAL) {
    g_free(raw);
    if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
    app->exit(0);
    return G_SOURCE_REMOVE;
  }
  std::string line(raw, len);
  g_free(raw);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line == "ping") {
    say("pong");
  } else if (line == "idle") {
    auto checks = app->state().get<ovrix::UpdateChecks>();
    std::thread([checks] {
      if (checks) checks->wait_until_idle();
      say("idle");
    }).detach();
  } else if (line.rfind("emit ", 0) == 0) {
    std::string rest = line.substr(5);
    size_t space = rest.find(' ');
    std::string name = rest.substr(0, space);
    std::string payload = space == std::string::npos ? "null" : rest.substr(space + 1);
    (void)app->events().emit(name, payload);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::string pubkey;
  long first_check = 3600, interval = 21600, max_package = 0, download_timeout = 0, stall = 0;
  std::string args_text;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    args_text += " " + a;
    auto number = [&a](std::string_view option, long& into) {
      if (a.rfind(option, 0) == 0) into = std::stol(a.substr(option.size()));
    };
    if (a.rfind("--pubkey=", 0) == 0) pubkey = a.substr(9);
    number("--first-check=", first_check);
    number("--interval=", interval);
    number("--max-package=", max_package);
    number("--download-timeout=", download_timeout);
    number("--stall=", stall);
  }

  ovrix::ShellBuilder builder;
  ovrix::register_services(builder);
  builder.on_menu_event(ovrix::ignore_menu_event)
      .setup([=](ovrix::App& app) -> ovrix::Result<void> {
        // Registered before setup_app starts update_thread, which then uses it.
        auto schedule = std::make_shared<ovrix::UpdateSchedule>();
        schedule->first_check_delay = std::chrono::seconds(first_check);
        schedule->check_interval = std::chrono::seconds(interval);
        app.state().manage(schedule);
        auto config = app.state().get<ovrix::UpdaterConfig>();
        if (max_package) config->max_package_bytes = static_cast<size_t>(max_package);
        if (download_timeout) config->download_timeout = std::chrono::seconds(download_timeout);
        if (stall) config->stall_time = std::chrono::seconds(stall);
        app.events().set_page_sink([](const std::string& target, const std::string& name, const std::string& payload) {
          say("event " + target + " " + name + " " + payload);
        });
        auto r = ovrix::setup_app(app);
        if (!r) return r;
        GIOChannel* in = g_io_channel_unix_new(STDIN_FILENO);
        g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, new ovrix::App(app));
        g_io_channel_unref(in);
        say("ready " + std::to_string(getpid()) + args_text);
        return ovrix::Ok();
      })
      .on_window_event(ovrix::hide_on_close);

  builder.test_automation(ovrix::test_automation_requested());
  ovrix::AppContext context = ovrix::build_app_context(fixture_assets());
  if (!pubkey.empty()) context.config.plugin_settings["updater"]["pubkey"] = pubkey;
  auto shell = builder.build(std::move(context));
  if (!shell) ovrix::fatal("update host", shell.error().message);
  shell->run();
}
