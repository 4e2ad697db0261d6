#include "platform/window/single_instance.h"

#include "platform/core/process_info.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ovrix {

namespace {

// org.freedesktop.DBus.RequestName: the flag "do not queue" and the answer
// "another connection owns the name".
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kExists = 3;

constexpr int kHandOverTimeoutMs = 10000;

// One element of a bus name, interface or path: ASCII letters, digits and
// '_', not starting with a digit.
std::string name_element(std::string_view part) {
  std::string e;
  for (char c : part) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    e += ok ? c : '_';
  }
  if (e.empty() || (e[0] >= '0' && e[0] <= '9')) e.insert(0, "_");
  return e;
}

std::string introspection_xml(const SingleInstanceNames& n) {
  return "<node><interface name='" + n.interface + "'><method name='" + n.method +
         "'><arg type='as' name='arguments' direction='in'/><arg type='s' name='cwd' direction='in'/>"
         "</method></interface></node>";
}

// Calls the running instance with our command line and working directory,
// then ends the process: nothing of this launch has started yet.
[[noreturn]] void hand_over(GDBusConnection* bus, const SingleInstanceNames& names) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_STRING_ARRAY);
  for (const auto& a : own_command_line()) {
    // D-Bus strings must be UTF-8; other bytes are replaced.
    GCharPtr valid(g_utf8_make_valid(a.c_str(), static_cast<gssize>(a.size())));
    g_variant_builder_add(&args, "s", valid.get());
  }
  GCharPtr cwd(g_get_current_dir());
  GCharPtr valid_cwd(g_utf8_make_valid(cwd.get(), -1));
  GErrorOut error;
  GVariantPtr reply(
      g_dbus_connection_call_sync(bus, names.bus_name.c_str(), names.object_path.c_str(), names.interface.c_str(),
                                  names.method.c_str(), g_variant_new("(ass)", &args, valid_cwd.get()), nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kHandOverTimeoutMs, nullptr, error.out()));
  // Whether the call reached the running instance or not, this launch ends here.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

SingleInstanceNames single_instance_names(std::string_view identifier) {
  std::string dotted;
  std::string path;
  size_t start = 0;
  while (true) {
    size_t dot = identifier.find('.', start);
    std::string e = name_element(identifier.substr(start, dot == std::string_view::npos ? dot : dot - start));
    dotted += e + ".";
    path += "/" + e;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  SingleInstanceNames n;
  n.bus_name = dotted + "SingleInstance";
  n.object_path = path + "/SingleInstance";
  n.interface = n.bus_name;
  n.method = "HandOver";
  return n;
}

SingleInstanceService::~SingleInstanceService() {
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void SingleInstanceService::on_method_call(GDBusConnection*, const char*, const char*, const char*, const char*,
                                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<SingleInstanceService*>(data);
  std::vector<std::string> args;
  const char* cwd = "";
  GVariantIter* iter = nullptr;
  g_variant_get(parameters, "(as&s)", &iter, &cwd);
  const char* arg = nullptr;
  while (g_variant_iter_next(iter, "&s", &arg)) args.emplace_back(arg);
  std::string dir(cwd);
  g_variant_iter_free(iter);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (self->callback_ && self->app_) self->callback_(*self->app_, args, dir);
}

Result<void> SingleInstanceService::start(App& app) {
  const SingleInstanceNames names = single_instance_names(app.context().config.identifier);
  GErrorOut error;
  bus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  // No session bus: the program runs without the guarantee.
  if (!bus_) return Ok();

  // The method is in place before the name is claimed, so a launch that
  // finds the name always finds the method too.
  struct NodeInfoDeleter {
    void operator()(GDBusNodeInfo* n) const { g_dbus_node_info_unref(n); }
  };
  std::unique_ptr<GDBusNodeInfo, NodeInfoDeleter> node(
      g_dbus_node_info_new_for_xml(introspection_xml(names).c_str(), nullptr));
  static const GDBusInterfaceVTable vtable = {&SingleInstanceService::on_method_call, nullptr, nullptr, {}};
  app_ = std::make_unique<App>(app);
  GErrorOut register_error;
  registration_ = g_dbus_connection_register_object(bus_.get(), names.object_path.c_str(), node->interfaces[0], &vtable,
                                                    this, nullptr, register_error.out());

  GErrorOut request_error;
  GVariantPtr reply(
      g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", names.bus_name.c_str(), kDoNotQueue),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, request_error.out()));
  if (!reply) return Ok();  // the bus refused the name: no guarantee either
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  if (answer == kExists) hand_over(bus_.get(), names);
  return Ok();
}

}  // namespace ovrix
