// turn_queue.cpp - handing the one turn from call to call.
#include "commands/turn_queue.hpp"

#include <utility>

namespace shell {

Turn::~Turn() {
  if (queue_ != nullptr) queue_->pass_on();
}

void TurnQueue::enqueue(Start start) noexcept {
  {
    std::lock_guard lock(mutex_);
    if (taken_) {
      try {
        waiting_.push_back(std::move(start));
        return;
      } catch (...) {  // NOLINT(bugprone-empty-catch): dropped; its reply refuses the call
        return;
      }
    }
    taken_ = true;
  }
  run(std::move(start));
}

void TurnQueue::run(Start start) noexcept {
  if (!start) {
    pass_on();
    return;
  }
  try {
    start(Turn(*this));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the turn was given up as the start unwound
  }
}

void TurnQueue::pass_on() noexcept {
  Start next;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      taken_ = false;
      return;
    }
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  run(std::move(next));
}

}  // namespace shell
