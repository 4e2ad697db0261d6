// When update checks run: the schedule with an injected sleeper and clock,
// and the monotonic sleep that a signal does not cut short.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/sleep.h"
#include "src/update.h"

namespace ovrix {
namespace {

using std::chrono::seconds;
// Thrown by the fake sleepers to get out of the schedule's loop, which therefore has to let it
// pass.
struct StopLoop {};

TEST(UpdateSchedule, FirstCheckAfter30sThenEverySixHoursAfterTheLastEnded) {
  seconds now{0};  // the fake monotonic clock
  std::vector<seconds> sleeps;
  std::vector<seconds> starts;
  UpdateSchedule schedule;  // the defaults
  schedule.sleep = [&](std::chrono::nanoseconds d) {
    auto s = std::chrono::duration_cast<seconds>(d);
    sleeps.push_back(s);
    now += s;
    // Recorded before the throw, so the fourth sleep appears in the list although no fourth check
    // follows.
    if (sleeps.size() == 4) throw StopLoop{};
  };
  // Checks that take 100 s, 200 s and 300 s.
  auto check = [&] {
    starts.push_back(now);
    // The entry was just added, so the first check takes 100 s. It runs from 30 to 130, and the
    // next one starts at 130 + 21600 = 21730.
    now += seconds(100 * starts.size());
  };
  EXPECT_THROW(run_update_schedule(schedule, check), StopLoop);
  EXPECT_EQ(sleeps, (std::vector<seconds>{seconds(30), seconds(21600), seconds(21600), seconds(21600)}));
  EXPECT_EQ(starts,
            (std::vector<seconds>{seconds(30), seconds(30 + 100 + 21600), seconds(30 + 100 + 21600 + 200 + 21600)}));
}

TEST(UpdateSchedule, NoCheckBeforeTheFirstDelay) {
  int checks = 0;
  UpdateSchedule schedule;
  schedule.sleep = [&](std::chrono::nanoseconds d) {
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(d, seconds(30));
    throw StopLoop{};
  };
  EXPECT_THROW(run_update_schedule(schedule, [&] { ++checks; }), StopLoop);
  EXPECT_EQ(checks, 0);
}

// Global, because a signal handler must be a lambda without captures.
std::atomic<int> signals_seen{0};

TEST(MonotonicSleep, ASignalDoesNotCutTheSleepShort) {
  struct sigaction sa {};
  sa.sa_handler = [](int) { signals_seen++; };
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the sleep itself must resume
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);

  const auto duration = std::chrono::milliseconds(300);
  std::atomic<bool> started{false};
  std::chrono::steady_clock::duration elapsed{};
  std::thread sleeper([&] {
    started = true;
    auto t0 = std::chrono::steady_clock::now();
    sleep_monotonic(duration);
    elapsed = std::chrono::steady_clock::now() - t0;
  });
  while (!started) std::this_thread::yield();
  // Sent about 30, 60 and 90 ms in, well within the 300 ms sleep.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pthread_kill(sleeper.native_handle(), SIGUSR1);
  }
  // The join also makes it safe to read elapsed, which is not atomic.
  sleeper.join();
  sigaction(SIGUSR1, &old, nullptr);
  // Not 3, since equal signals that are still pending merge into one.
  EXPECT_GE(signals_seen.load(), 1);
  EXPECT_GE(elapsed, duration);
}

}  // namespace
}  // namespace ovrix
