// worker_threads.hpp - a fixed set of threads that run the pieces of work handed to them,
// each piece's completion seen through its future.
//
// The caller bounds how much work waits: it hands over a piece only while fewer than its own
// window are unfinished. With no threads, `run` does the work at once on the caller's thread.
//
//   WorkerThreads workers(4);
//   std::future<void> done = workers.run([&] { convert(slot); });
//   done.get();  // the work has finished (an exception it threw comes out here)
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace archive {

class WorkerThreads {
 public:
  explicit WorkerThreads(std::size_t count);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  /// Work still waiting is dropped (its future reports a broken promise); work running ends
  /// first.
  ~WorkerThreads();

  [[nodiscard]] std::size_t count() const noexcept { return threads_.size(); }

  [[nodiscard]] std::future<void> run(std::function<void()> work);

 private:
  void serve(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::packaged_task<void()>> waiting_;  // guarded by mutex_
  std::vector<std::jthread> threads_;               // last: stopped and joined first
};

}  // namespace archive
