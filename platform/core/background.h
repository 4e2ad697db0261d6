// Blocking work (file reads and writes, waits on other programs) off the GUI
// thread, on one bounded worker: a queue drained by a few threads, however
// many jobs the page asks for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ovrix {

// A queue of jobs run in the order they came by at most `max_threads`
// threads, started as the queue needs them and kept until `stop`. A job must
// never wait for the GUI thread (which may be waiting for the worker at exit)
// nor for a job queued after it.
class BackgroundWorker {
 public:
  explicit BackgroundWorker(size_t max_threads);
  ~BackgroundWorker();  // stops
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // Queues fn; returns at once. Once the worker is stopping, fn runs on the
  // calling thread instead, so nothing asked for is lost.
  void submit(std::function<void()> fn);
  // Runs every job queued so far, then joins the threads in the order they
  // were started. Never from one of its jobs.
  void stop();
  // Threads started so far (for tests).
  size_t threads() const;

 private:
  void run();

  const size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

// The program's worker for the work pages ask for (saving a file, writing or
// reading a store): a handful of threads at most.
inline constexpr size_t kBackgroundThreads = 4;

// Queues fn on the program's worker; returns at once.
void run_in_background(std::function<void()> fn);
// At exit: the program's worker runs what is queued and its threads are
// joined; later jobs run on their caller's thread.
void finish_background_work();

}  // namespace ovrix
