#include "platform/core/signals.h"

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace ovrix {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminationSignals) sigaddset(&set, sig);
  return set;
}

bool ignored_at_start(int sig) {
  struct sigaction current {};
  return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void block_termination_signals() {
  sigset_t set = termination_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void watch_termination_signals(std::function<void()> on_signal) {
  // One callback shared by the three sources; it lives as long as the process.
  auto* callback = new std::function<void()>(std::move(on_signal));
  for (int sig : kTerminationSignals) {
    if (ignored_at_start(sig)) continue;
    g_unix_signal_add(
        sig,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_CONTINUE;
        },
        callback);
  }
  // The handlers are in place: from here a signal that is pending or comes
  // later is taken by this thread, whatever the other threads block. It only
  // waits; GLib's handler hands the signal to the loop.
  std::thread([] {
    sigset_t set = termination_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    for (;;) pause();
  }).detach();
}

}  // namespace ovrix
