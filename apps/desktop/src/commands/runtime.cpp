// runtime.cpp - admitting tasks, counting them and waiting for the last one.
#include "commands/runtime.hpp"

namespace shell {

// Keeps one count of running tasks under a single mutex: admission raises it and hands out a
// ticket, the ticket's destruction lowers it, and stopping closes admission, then sleeps until the
// count is zero.
TaskTicket::~TaskTicket() {
  if (runtime_ != nullptr) runtime_->release();
}

Runtime::Runtime(std::size_t workers, std::size_t blocking, std::size_t max_tasks)
    : max_tasks_(max_tasks), workers_(workers), blocking_(blocking) {}

Runtime::~Runtime() {
  // Has to come before the joins: a task between its pieces still posts to the other pool, so both
  // pools must accept work until the last ticket is gone.
  stop_and_wait();
  workers_.join();
  blocking_.join();
}

std::expected<TaskTicket, Runtime::Refused> Runtime::admit() {
  std::lock_guard lock(mutex_);
  if (stopping_) return std::unexpected(Refused::Stopping);
  if (running_ >= max_tasks_) return std::unexpected(Refused::Full);
  ++running_;
  return TaskTicket(*this);
}

void Runtime::release() noexcept {
  std::lock_guard lock(mutex_);
  --running_;
  if (running_ == 0) idle_.notify_all();
}

bool Runtime::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void Runtime::stop_and_wait() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  idle_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace shell
