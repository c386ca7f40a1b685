// runtime.hpp - the asynchronous commands' runtime: a bounded set of worker threads for the
// tasks and a bounded blocking pool for their service calls.
//
// A task is admitted first: admission gives it a ticket that counts it as running until the last
// piece of the task is done, and is refused once the runtime stops or when `kMaxTasksInFlight`
// tasks are already running (the page's calls are untrusted, so their number is bounded too).
// `run_blocking` moves one service call, with everything it owns, to the blocking pool; the task
// gives up its worker meanwhile and continues on a worker with the call's outcome. A call that
// throws, or never runs, ends abnormally and its outcome is `abnormal_end_error()`.
//
// Nothing thrown leaves a pool thread: every piece is run under a catch-all. A piece that is
// dropped (it threw, or could not be queued) destroys what it owns, and an Answer among them
// then refuses the call, so the page still gets its one reply.
//
//   auto ticket = runtime.admit();
//   runtime.spawn(std::move(*ticket), [...](shell::TaskTicket& held) mutable {
//     runtime.run_blocking<T>(std::move(held), call, then);
//   });
#pragma once

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "commands/answer.hpp"
#include "service/errors/api_error.hpp"

namespace shell {

/// Threads that run the tasks; a picker blocks one of them while its dialog is open.
inline constexpr std::size_t kWorkerThreads = 4;
/// Threads that run the service calls, one call each at a time.
inline constexpr std::size_t kBlockingThreads = 8;
/// Tasks admitted at once; a call beyond is refused.
inline constexpr std::size_t kMaxTasksInFlight = 256;

/// A service call's value or its error.
template <typename T>
using Outcome = std::expected<T, service::ApiError>;

class Runtime;

/// Counts one admitted task as running while it exists. Move-only.
class TaskTicket {
 public:
  TaskTicket(TaskTicket&& other) noexcept : runtime_(std::exchange(other.runtime_, nullptr)) {}
  TaskTicket& operator=(TaskTicket&&) = delete;
  TaskTicket(const TaskTicket&) = delete;
  TaskTicket& operator=(const TaskTicket&) = delete;
  ~TaskTicket();

 private:
  friend class Runtime;
  explicit TaskTicket(Runtime& runtime) noexcept : runtime_(&runtime) {}
  Runtime* runtime_;
};

class Runtime {
 public:
  Runtime(std::size_t workers, std::size_t blocking, std::size_t max_tasks);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  /// Stops and waits (see `stop_and_wait`), then joins the threads.
  ~Runtime();

  /// Why a task was not admitted.
  enum class Refused { Stopping, Full };

  /// A ticket for one more task, or why not.
  [[nodiscard]] std::expected<TaskTicket, Refused> admit();

  /// Runs `piece(ticket)` on a worker thread; the piece may move the ticket on to a next piece.
  template <typename Piece>
  void spawn(TaskTicket ticket, Piece piece) noexcept {
    post_guarded(workers_, std::move(ticket), std::move(piece));
  }

  /// run_blocking: runs `call` once on the blocking pool, drops it (the arguments and the service
  /// reference it owns) right after, then runs `then` with the outcome on a worker thread.
  template <typename T, typename Call, typename Then>
  void run_blocking(TaskTicket ticket, Call call, Then then) noexcept {
    post_guarded(blocking_, std::move(ticket),
                 [this, call = std::move(call), then = std::move(then)](TaskTicket& held) mutable {
                   std::optional<Outcome<T>> outcome;
                   try {
                     auto owned = std::move(call);
                     outcome.emplace(owned());
                   } catch (...) {  // NOLINT(bugprone-empty-catch): an abnormal end, answered below
                   }
                   spawn(std::move(held), [outcome = std::move(outcome), then = std::move(then)](TaskTicket&) mutable {
                     if (outcome) {
                       then(std::move(*outcome));
                     } else {
                       then(Outcome<T>(std::unexpected(abnormal_end_error())));
                     }
                   });
                 });
  }

  /// True once `stop_and_wait` was called.
  [[nodiscard]] bool stopping();

  /// Admits no more tasks and waits until every admitted one is done. Safe to call twice.
  void stop_and_wait();

 private:
  friend class TaskTicket;
  void release() noexcept;

  /// One queued piece with its ticket. The ticket is a member before the piece, so it is
  /// destroyed after it: a task counts as running until everything it owned is gone.
  template <typename Piece>
  struct Guarded {
    TaskTicket ticket;
    Piece piece;
    void operator()() noexcept {
      try {
        piece(ticket);
      } catch (...) {  // NOLINT(bugprone-empty-catch): the piece's Answer, if any, refuses the call
      }
    }
  };

  /// Queues `piece(ticket)` on `pool` under a catch-all. A piece that cannot be queued is dropped
  /// with what it owns.
  template <typename Piece>
  void post_guarded(asio::thread_pool& pool, TaskTicket ticket, Piece piece) noexcept {
    try {
      asio::post(pool, Guarded<Piece>{std::move(ticket), std::move(piece)});
    } catch (...) {  // NOLINT(bugprone-empty-catch): dropped; see above
    }
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  const std::size_t max_tasks_;
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace shell
