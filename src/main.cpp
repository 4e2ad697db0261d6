// The desktop shell's entry: wires the services, the handlers and the
// compiled-in context together and runs the event loop.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "capabilities/app_config.h"
#include "platform/core/fatal.h"
#include "platform/core/shell.h"
#include "src/setup.h"
#include "src/window.h"

const ovrix::EmbeddedAssets& embedded_console_assets();

namespace {

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

// Standard descriptors that are closed at start are opened on /dev/null, so
// that no file the program opens later takes their place.
void ensure_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

struct ContextJob {
  const ovrix::EmbeddedAssets* assets;
  std::optional<ovrix::AppContext> context;
};

// Builds the AppContext on a thread of its own with an 8 MiB stack and waits for it.
ovrix::AppContext build_context_on_thread(const ovrix::EmbeddedAssets& assets) {
  ContextJob job{&assets, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<ContextJob*>(p);
        j->context.emplace(ovrix::build_app_context(*j->assets));
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) ovrix::fatal("unable to create thread with 8MiB stack", std::strerror(rc));
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

}  // namespace

int main() {
  ensure_standard_descriptors();
  signal(SIGPIPE, SIG_IGN);

  ovrix::ShellBuilder builder;
  ovrix::register_services(builder);
  builder.on_menu_event(ovrix::ignore_menu_event).setup(ovrix::setup_app).on_window_event(ovrix::hide_on_close);
#ifdef OVRIX_TEST_AUTOMATION_BUILD
  // The tests' build of this program (never shipped): WebDriver drives it
  // when OVRIX_TEST_AUTOMATION=1.
  builder.test_automation(ovrix::test_automation_requested());
#endif

  auto shell = builder.build(build_context_on_thread(embedded_console_assets()));
  if (!shell) ovrix::fatal("error while building the ov-rix shell", shell.error().message);
  shell->run();
}
