// The shell with the program's own wiring (services, handlers, setup hook) and
// two test-only hooks read from standard input, one command per line:
//   emit <event name> <JSON payload>   emits the event to the native listeners
//   race <name> <payload A> | <payload B>  emits both at once from two threads
//   quit                               ends the program as the tray's "quit" does
// It prints "ready" once the setup hook has run. The product has no such input.
#include <gio/gunixinputstream.h>

#include <cstdio>
#include <string>
#include <thread>

#include "capabilities/app_config.h"
#include "platform/fatal.h"
#include "platform/shell.h"
#include "src/setup.h"
#include "src/window.h"

const ovrix::EmbeddedAssets& fixture_assets();

namespace {

struct Input {
  ovrix::App app;
  GDataInputStream* stream;
};

void read_line(GObject* source, GAsyncResult* result, gpointer data);

void next_line(Input* in) {
  g_data_input_stream_read_line_async(in->stream, G_PRIORITY_DEFAULT, nullptr, read_line, in);
}

void run_command(const ovrix::App& app, const std::string& line) {
  if (line == "quit") {
    app.exit(0);
  } else if (line.rfind("emit ", 0) == 0) {
    auto space = line.find(' ', 5);
    std::string name = line.substr(5, space - 5);
    std::string payload = space == std::string::npos ? "null" : line.substr(space + 1);
    (void)app.events().emit(name, payload);
  } else if (line.rfind("race ", 0) == 0) {
    auto space = line.find(' ', 5);
    auto bar = line.find(" | ", space);
    std::string name = line.substr(5, space - 5);
    std::string a = line.substr(space + 1, bar - space - 1);
    std::string b = line.substr(bar + 3);
    // Both emits start together on threads of their own; the GUI thread
    // keeps running so that their GUI-thread steps can proceed.
    auto go = [app, name](std::string payload) { (void)app.events().emit(name, payload); };
    std::thread(go, a).detach();
    std::thread(go, b).detach();
  }
}

void read_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* in = static_cast<Input*>(data);
  gsize length = 0;
  char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
  if (!line) return;  // end of input: the program runs on
  std::string command(line, length);
  g_free(line);
  run_command(in->app, command);
  next_line(in);
}

}  // namespace

int main() {
  ovrix::ShellBuilder builder;
  ovrix::register_services(builder);
  builder.on_menu_event(ovrix::ignore_menu_event)
      .setup([](ovrix::App& app) -> ovrix::Result<void> {
        auto r = ovrix::setup_app(app);
        if (!r) return r;
        auto* in = new Input{app, g_data_input_stream_new(g_unix_input_stream_new(0, FALSE))};
        next_line(in);
        std::printf("ready\n");
        std::fflush(stdout);
        return ovrix::Ok();
      })
      .on_window_event(ovrix::hide_on_close);
  auto shell = builder.build(ovrix::build_app_context(fixture_assets()));
  if (!shell) ovrix::fatal("error while building the probe shell", shell.error().message);
  shell->run();
}
