// worker_threads.hpp - a fixed set of threads that run the pieces of work handed to them,
// each piece's completion seen through its future.
//
// The caller bounds how much work waits: it hands over a piece only while fewer than its own
// window are unfinished. Each piece is told which thread runs it (0 to count - 1), so that it
// can use what the caller keeps for that thread alone. With no threads, `run` does the work
// at once on the caller's thread, told 0.
//
//   WorkerThreads workers(4);
//   std::future<void> done = workers.run([&](std::size_t thread) { convert(slot, readers[thread]); });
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

  /// The cores this process may run on (at least one): fewer than the machine has when it is
  /// pinned to some of them.
  [[nodiscard]] static std::size_t usable_cores() noexcept;

  [[nodiscard]] std::future<void> run(std::function<void(std::size_t thread)> work);

 private:
  void serve(const std::stop_token& stop, std::size_t thread);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::packaged_task<void(std::size_t)>> waiting_;  // guarded by mutex_
  std::vector<std::jthread> threads_;                          // last: stopped and joined first
};

}  // namespace archive
