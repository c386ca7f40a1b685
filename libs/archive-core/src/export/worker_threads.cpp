// worker_threads.cpp - the threads' loop: take the oldest waiting piece of work and run it.
#include "export/worker_threads.hpp"

#include <sched.h>

#include <algorithm>
#include <utility>

namespace archive {

WorkerThreads::WorkerThreads(std::size_t count) {
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    threads_.emplace_back([this, i](const std::stop_token& stop) { serve(stop, i); });
  }
}

WorkerThreads::~WorkerThreads() {
  for (std::jthread& thread : threads_) thread.request_stop();
  for (std::jthread& thread : threads_) thread.join();
}

std::size_t WorkerThreads::usable_cores() noexcept {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&cores));
  }
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

std::future<void> WorkerThreads::run(std::function<void(std::size_t thread)> work) {
  std::packaged_task<void(std::size_t)> task(std::move(work));
  std::future<void> done = task.get_future();
  if (threads_.empty()) {
    task(0);
    return done;
  }
  {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(task));
  }
  ready_.notify_one();
  return done;
}

void WorkerThreads::serve(const std::stop_token& stop, std::size_t thread) {
  while (true) {
    std::packaged_task<void(std::size_t)> task;
    {
      std::unique_lock lock(mutex_);
      if (!ready_.wait(lock, stop, [this] { return !waiting_.empty(); })) return;
      task = std::move(waiting_.front());
      waiting_.pop_front();
    }
    task(thread);
  }
}

}  // namespace archive
