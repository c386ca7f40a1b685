// early_disk_flush.cpp - the flushing thread and the hand-over of one descriptor at a time.
#include "io/early_disk_flush.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace archive {

EarlyDiskFlush::EarlyDiskFlush(std::uint64_t every, SyncFunction sync)
    : every_(std::max<std::uint64_t>(every, 1)), sync_(sync ? std::move(sync) : SyncFunction(::fdatasync)) {}

EarlyDiskFlush::~EarlyDiskFlush() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void EarlyDiskFlush::written(int fd, std::uint64_t bytes) {
  since_last_ += bytes;
  if (since_last_ < every_ || cannot_reopen_) return;
  {
    const std::lock_guard lock(mutex_);
    if (busy_) return;  // these bytes count towards the next flush
  }
  // A descriptor of its own, opened through the writer's (the very file, whatever its name
  // leads to now) and only for reading: its forced write leaves the writer's error report alone.
  const std::string own_path = "/proc/self/fd/" + std::to_string(fd);
  UniqueFd own(::open(own_path.c_str(), O_RDONLY | O_CLOEXEC));
  since_last_ = 0;  // a descriptor that cannot be had now is tried again a stretch later
  if (!own.is_open()) {
    // Without /proc the files are forced to disk at their close only, as they always were.
    if (errno == ENOENT) cannot_reopen_ = true;
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    pending_ = std::move(own);
    busy_ = true;
  }
  if (!thread_.joinable()) thread_ = std::jthread([this](const std::stop_token& stop) { serve(stop); });
  wake_.notify_one();
}

void EarlyDiskFlush::serve(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (wake_.wait(lock, stop, [this] { return pending_.is_open(); })) {
    UniqueFd taken = std::move(pending_);
    lock.unlock();
    // Only to empty the device's cache early: the writer's own forced write reports errors.
    static_cast<void>(sync_(taken.get()));
    taken = UniqueFd();  // closed before the next flush may start
    lock.lock();
    busy_ = false;
  }
}

}  // namespace archive
