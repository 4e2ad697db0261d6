// What the program takes from outside is bounded: JSON nesting, the threads
// background work may start, and the page's openings (a press each).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/background.h"
#include "platform/core/bounded_json.h"
#include "platform/window/user_gesture.h"

namespace ovrix {
namespace {

namespace fs = std::filesystem;

// nested(3) gives "[[[1]]]", so depth is the number of levels around the inner value.
std::string nested(size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Arrays and objects count alike: 63 arrays around one object make the 64 levels that still pass.
// Depth is reported before syntax, so 100 open brackets that never close are "nested more than 64
// levels deep" and not "not JSON".
TEST(BoundedJson, NestingPastTheBoundIsRefusedAndNothingElseIs) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::string error = "";
  };
  const Case cases[] = {
      {"a store's object", R"({"server_addr":"https://x.example","sound_volume":50})", true},
      {"at the bound", nested(kMaxJsonDepth), true},
      {"objects at the bound", std::string(kMaxJsonDepth - 1, '[') + "{\"a\":1}" + std::string(kMaxJsonDepth - 1, ']'),
       true},
      {"one level past it", nested(kMaxJsonDepth + 1), false, "nested more than 64 levels deep"},
      {"200,000 levels under a key", "{\"server_addr\":" + nested(200000) + "}", false,
       "nested more than 64 levels deep"},
      {"brackets inside a text do not nest", "[\"" + std::string(1000, '[') + "\"]", true},
      {"not JSON", "{\"a\":", false, "not JSON"},
      {"trailing text", "{} x", false, "not JSON"},
      {"deep and broken", std::string(100, '['), false, "nested more than 64 levels deep"},
      {"empty", "", false, "not JSON"},
  };
  for (const auto& c : cases) {
    auto r = parse_bounded_json(c.text);
    EXPECT_EQ(r.ok(), c.ok) << c.what;
    // The second condition keeps error() from being read when a text that should fail has parsed;
    // the line above has already reported that.
    if (!c.ok && !r) {
      EXPECT_EQ(r.error().message, c.error) << c.what;
    }
  }
  EXPECT_EQ((*parse_bounded_json(R"({"a":[1,{"b":null}]})"))["a"][1], nlohmann::json({{"b", nullptr}}));
  // The second argument replaces the default bound and is itself still allowed: with 3, three
  // levels pass and four fail.
  EXPECT_FALSE(parse_bounded_json(nested(4), 3));
  EXPECT_TRUE(parse_bounded_json(nested(3), 3));
}

// Linux lists each thread of the process as one entry in this directory, so the distance between
// the iterators is the thread count.
long thread_count() { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()); }

TEST(BackgroundWorker, AFloodOfJobsRunsOnAFewThreadsEachOnce) {
  // 2,000 jobs that all wait: the threads stay at the bound, and every job
  // runs once released; stopping joins them.
  const long before = thread_count();
  BackgroundWorker worker(4);
  std::promise<void> release;
  // A shared future can be waited on by many jobs at once; each job holds its own copy.
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<int> ran;
  constexpr int kJobs = 2000;
  for (int i = 0; i < kJobs; ++i) {
    // The number and the future are copied, since the loop moves on before the job runs. The mutex
    // and the vector are taken by reference and stay valid because stop() joins before they go out
    // of scope.
    worker.submit([&, i, released] {
      released.wait();
      std::lock_guard lock(mutex);
      ran.push_back(i);
    });
  }
  // All the jobs are still blocked here, so this is the moment when a worker without a bound would
  // have started the most threads.
  EXPECT_EQ(worker.threads(), 4u);
  EXPECT_LE(thread_count(), before + 4);
  // Has to come before stop(): the jobs wait for it, and joining their threads first would wait
  // for ever.
  release.set_value();
  worker.stop();  // runs what is queued, then joins
  // Four threads finish in no fixed order. After sorting, position i must hold i, which rules out
  // both lost and repeated jobs.
  std::sort(ran.begin(), ran.end());
  ASSERT_EQ(ran.size(), static_cast<size_t>(kJobs));
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(ran[i], i);
  EXPECT_EQ(thread_count(), before);
}

// A single thread makes the order of submission visible. stop() joins that thread before the
// vector is read.
TEST(BackgroundWorker, JobsRunInTheOrderTheyCameAndInlineOnceStopped) {
  BackgroundWorker worker(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<int> order;  // one thread: no lock needed
  for (int i = 0; i < 100; ++i)
    worker.submit([&order, i, released] {
      released.wait();
      order.push_back(i);
    });
  release.set_value();
  worker.stop();
  std::vector<int> expected(100);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  std::thread::id ran_on;
  // Nothing waits between the call and the check, so the job has to be finished when submit()
  // returns.
  worker.submit([&ran_on] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, std::this_thread::get_id()) << "after stop a job runs on its caller";
}

// This worker is shared by the whole program and is not stopped here, so the test cannot rely on a
// join. Each job has its own promise to tell that it is done.
TEST(BackgroundWorker, TheProgramsWorkerIsBounded) {
  const long before = thread_count();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  std::vector<std::future<void>> done;
  for (int i = 0; i < 500; ++i) {
    // A promise can be moved but not copied; the shared pointer lets the lambda that holds it be
    // copied.
    auto p = std::make_shared<std::promise<void>>();
    done.push_back(p->get_future());
    run_in_background([p, released, &ran] {
      released.wait();
      ++ran;
      p->set_value();
    });
  }
  EXPECT_LE(thread_count(), before + static_cast<long>(kBackgroundThreads));
  release.set_value();
  // The jobs refer to the local counter, so the test must not return before the last one is done.
  // Each job counts before it sets its promise, so the total is complete after this loop.
  for (auto& f : done) f.wait();
  EXPECT_EQ(ran.load(), 500);
}

// Times are passed in, so nothing sleeps. A press holds up to and including kValidity and is used
// up by the first take; a second press replaces the first instead of adding another. A press later
// than the request does not count.
TEST(UserGesture, APressIsGoodForOneRequestWithinItsTime) {
  using namespace std::chrono_literals;
  const auto t0 = UserGesture::Clock::now();
  struct Case {
    const char* what;
    std::vector<std::chrono::milliseconds> presses;  // after t0
    std::chrono::milliseconds asked;                 // after t0
    std::vector<bool> takes;                         // answers of successive takes at `asked`
  };
  const Case cases[] = {
      {"no press", {}, 0ms, {false}},
      {"a press just before", {0ms}, 100ms, {true, false}},
      {"at the end of its time", {0ms}, std::chrono::milliseconds(UserGesture::kValidity), {true}},
      {"past its time", {0ms}, std::chrono::milliseconds(UserGesture::kValidity) + 1ms, {false}},
      {"two presses, still one request", {0ms, 50ms}, 100ms, {true, false}},
      {"a press after the request asks", {200ms}, 100ms, {false}},
  };
  for (const auto& c : cases) {
    UserGesture g;
    for (auto p : c.presses) g.note(t0 + p);
    // All takes of a row ask at the same moment, so a change from true to false comes from the
    // take and not from time passing.
    for (size_t i = 0; i < c.takes.size(); ++i) EXPECT_EQ(g.take(t0 + c.asked), c.takes[i]) << c.what << " #" << i;
  }
}

// A held key sends further key-down events, and only a release or a loss of focus makes the next
// one a new press. In the first row the press at 10 ms is taken at 20 ms; the repeat at 30 ms adds
// nothing, so the take at 40 ms fails.
TEST(UserGesture, AHeldKeyIsOnePressItsRepeatsAskForNothing) {
  using namespace std::chrono_literals;
  const auto t0 = UserGesture::Clock::now();
  constexpr unsigned kEnter = 36, kSpace = 65;
  // One step, `after` the one before: a key goes down ('d') or up ('u'), the
  // focus leaves ('f'), or a request asks ('t', expecting `taken`).
  struct Step {
    char what;
    unsigned key = 0;
    bool taken = false;
    std::chrono::milliseconds after = 10ms;
  };
  // Longer than a press lasts. In the last row the repeat comes after this time and the request 10
  // ms later: had the repeat renewed the press, the request would succeed.
  constexpr std::chrono::milliseconds kLong = UserGesture::kValidity + 1s;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"held Enter: the first press counts, its repeats do not",
       {{'d', kEnter}, {'t', 0, true}, {'d', kEnter}, {'t'}, {'d', kEnter}, {'d', kEnter}, {'t'}}},
      {"released and pressed again: a new press",
       {{'d', kEnter}, {'t', 0, true}, {'u', kEnter}, {'d', kEnter}, {'t', 0, true}}},
      {"another key while one is held: a new press",
       {{'d', kEnter}, {'t', 0, true}, {'d', kSpace}, {'t', 0, true}, {'d', kSpace}, {'t'}}},
      {"the release of another key changes nothing",
       {{'d', kEnter}, {'t', 0, true}, {'u', kSpace}, {'d', kEnter}, {'t'}}},
      {"the focus left (its release went elsewhere): the next press counts",
       {{'d', kEnter}, {'t', 0, true}, {'f'}, {'d', kEnter}, {'t', 0, true}}},
      {"a repeat does not renew the press: held past its time, the key asks for nothing",
       {{'d', kEnter}, {'d', kEnter, false, kLong}, {'t'}}},
  };
  for (const auto& c : cases) {
    UserGesture g;
    auto now = t0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      // Time moves on before the step acts, so even the first step happens 10 ms after t0.
      now += s.after;
      switch (s.what) {
        case 'd':
          g.note_key(s.key, now);
          break;
        case 'u':
          g.key_released(s.key);
          break;
        case 'f':
          g.forget_keys();
          break;
        default:
          EXPECT_EQ(g.take(now), s.taken) << c.what << " step " << i;
      }
    }
  }
}

}  // namespace
}  // namespace ovrix
