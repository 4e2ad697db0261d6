#include "platform/core/background.h"

#include <system_error>

namespace ovrix {

BackgroundWorker::BackgroundWorker(size_t max_threads) : max_threads_(max_threads ? max_threads : 1) {}

BackgroundWorker::~BackgroundWorker() { stop(); }

void BackgroundWorker::submit(std::function<void()> fn) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    lock.unlock();
    fn();
    return;
  }
  jobs_.push_back(std::move(fn));
  // A thread more only while the queue holds more than the idle threads
  // take, up to the bound.
  if (idle_ < jobs_.size() && threads_.size() < max_threads_) {
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      if (threads_.empty()) {
        // No thread at all to take it: it runs here.
        auto job = std::move(jobs_.back());
        jobs_.pop_back();
        lock.unlock();
        job();
        return;
      }
    }
  }
  queued_.notify_one();
}

void BackgroundWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      if (stopping_) return;
      ++idle_;
      queued_.wait(lock);
      --idle_;
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job held goes before the lock is taken again
    lock.lock();
  }
}

void BackgroundWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  queued_.notify_all();
  // No thread is started once stopping: the list stays as it is.
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

size_t BackgroundWorker::threads() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

namespace {

BackgroundWorker& program_worker() {
  // Never destroyed: the program ends with _Exit after finish_background_work.
  static auto* worker = new BackgroundWorker(kBackgroundThreads);
  return *worker;
}

}  // namespace

void run_in_background(std::function<void()> fn) { program_worker().submit(std::move(fn)); }

void finish_background_work() { program_worker().stop(); }

}  // namespace ovrix
