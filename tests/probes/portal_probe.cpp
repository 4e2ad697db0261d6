// Drives the portal backend of the global-shortcut service directly, as on a
// Wayland desktop. Commands on standard input, one per line:
//   grab <accelerator>   registers it        ungrab   unregisters all
// and it prints "pressed <accelerator>" / "released <accelerator>" as the
// portal reports activations, and "ready" once it listens.
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/desktop/global_shortcut.h"

namespace {

struct Probe {
  std::unique_ptr<ovrix::ShortcutBackend> backend;
  GDataInputStream* stream;
};

void read_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  gsize length = 0;
  char* raw = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
  if (!raw) {
    gtk_main_quit();
    return;
  }
  std::string line(raw, length);
  g_free(raw);
  if (line.rfind("grab ", 0) == 0) {
    std::string text = line.substr(5);
    auto accelerator = ovrix::parse_accelerator(text);
    if (!accelerator) {
      std::printf("error %s\n", accelerator.error().message.c_str());
    } else {
      auto r = probe->backend->grab(*accelerator, [text](const ovrix::Accelerator&, ovrix::ShortcutState s) {
        std::printf("%s %s\n", s == ovrix::ShortcutState::Pressed ? "pressed" : "released", text.c_str());
        std::fflush(stdout);
      });
      std::printf("%s\n", r ? "grabbed" : ("error " + r.error().message).c_str());
    }
  } else if (line == "ungrab") {
    probe->backend->ungrab_all();
    std::printf("ungrabbed\n");
  }
  std::fflush(stdout);
  g_data_input_stream_read_line_async(probe->stream, G_PRIORITY_DEFAULT, nullptr, read_line, probe);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 2;
  Probe probe{ovrix::make_portal_shortcuts(bus, "ov-rix"), g_data_input_stream_new(g_unix_input_stream_new(0, FALSE))};
  g_data_input_stream_read_line_async(probe.stream, G_PRIORITY_DEFAULT, nullptr, read_line, &probe);
  std::printf("ready\n");
  std::fflush(stdout);
  gtk_main();
  probe.backend.reset();
  g_object_unref(probe.stream);
  g_object_unref(bus);
  return 0;
}
