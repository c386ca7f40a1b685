// index_status_cell.hpp - the one status record of an indexer, shared by its handle and its
// thread, and the guarded call of the progress listener.
#pragma once

#include <mutex>
#include <utility>

#include "service/search/index_status.hpp"

namespace service {

/// The status behind its mutex. The mutex is held only to copy or update the record.
struct IndexStatusCell {
  explicit IndexStatusCell(IndexStatus initial) : status(std::move(initial)) {}

  [[nodiscard]] IndexStatus snapshot() {
    const std::lock_guard lock(mutex);
    return status;
  }

  std::mutex mutex;
  IndexStatus status;
};

/// Tells `listener` of `status`. An empty listener is skipped, and whatever the listener throws
/// is dropped: a failure to pass an event on must not stop the indexer or the caller.
inline void tell_listener(const IndexProgressListener& listener, const IndexStatus& status) noexcept {
  if (!listener) return;
  try {
    listener(status);
  } catch (...) {
    // The page just misses this event; the status itself is already recorded.
  }
}

}  // namespace service
