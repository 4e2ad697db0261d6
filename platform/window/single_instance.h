// The single-instance service: one running program per user session. It
// claims a well-known name on the D-Bus session bus; a second launch finds
// the name taken, hands its command line and working directory to the
// running instance through a method there and ends with status 0 while the
// shell is still being built. Without a session bus every launch runs.
#pragma once

#include <gio/gio.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/gobject_ptr.h"
#include "platform/core/service.h"

namespace ovrix {

// The names on the bus, derived from the application identifier.
struct SingleInstanceNames {
  std::string bus_name;     // "<identifier>.SingleInstance"
  std::string object_path;  // "/<identifier with '/' for '.'>/SingleInstance"
  std::string interface;    // the same as bus_name
  std::string method;       // "HandOver": (as arguments, s working directory) -> ()
};
SingleInstanceNames single_instance_names(std::string_view identifier);

using SecondInstanceCallback =
    std::function<void(const App& app, const std::vector<std::string>& args, const std::string& cwd)>;

class SingleInstanceService : public Service {
 public:
  explicit SingleInstanceService(SecondInstanceCallback callback) : callback_(std::move(callback)) {}
  ~SingleInstanceService() override;
  const char* name() const override { return "single-instance"; }
  // Claims the name; when another instance holds it, hands over and ends the
  // process with status 0 (also when the hand-over fails).
  Result<void> start(App& app) override;

 private:
  static void on_method_call(GDBusConnection*, const char* sender, const char* path, const char* interface,
                             const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);

  SecondInstanceCallback callback_;
  std::unique_ptr<App> app_;
  GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
};

}  // namespace ovrix
