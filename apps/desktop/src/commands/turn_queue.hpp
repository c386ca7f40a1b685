// turn_queue.hpp - calls that must take effect one at a time, in the order they were sent.
//
// Opening and closing the archive replace what every later call works on, so two of them that
// overlap could finish in either order and leave the page and the service holding different
// archives. Each such call is queued on arrival and started only when the one before it has
// given up its turn: the `Turn` it was started with is destroyed (its reply given, or the task
// dropped with everything it owned). Thread-safe; the start functions run outside the lock, on
// the thread that queued them (when nothing was waiting) or that ended the turn before.
//
//   queue.enqueue([&](shell::Turn turn) { spawn_task_holding(std::move(turn)); });
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace shell {

class TurnQueue;

/// The right of one queued call to run; its destruction starts the next. Move-only.
class Turn {
 public:
  Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}
  Turn& operator=(Turn&&) = delete;
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  ~Turn();

 private:
  friend class TurnQueue;
  explicit Turn(TurnQueue& queue) noexcept : queue_(&queue) {}
  TurnQueue* queue_;
};

class TurnQueue {
 public:
  using Start = std::move_only_function<void(Turn)>;

  TurnQueue() = default;
  TurnQueue(const TurnQueue&) = delete;
  TurnQueue& operator=(const TurnQueue&) = delete;

  /// Runs `start` with the turn now when no turn is out, else once every call queued before it
  /// has had its turn. A start that throws gives its turn up.
  void enqueue(Start start) noexcept;

 private:
  friend class Turn;
  /// Hands the turn to the next waiting call, or marks it free.
  void pass_on() noexcept;
  void run(Start start) noexcept;

  std::mutex mutex_;
  std::deque<Start> waiting_;
  bool taken_ = false;
};

}  // namespace shell
