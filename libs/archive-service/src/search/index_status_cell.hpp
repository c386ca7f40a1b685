// index_status_cell.hpp - the one status record of an indexer, shared by its handle and its
// thread, and the guarded call of the progress listener.
#pragma once

#include <mutex>
#include <utility>

#include "service/search/index_status.hpp"

namespace service {

/// Complete, cancelled and failed: once the status is in one of them it keeps that state.
[[nodiscard]] constexpr bool is_final_index_state(IndexState state) noexcept {
  return state == IndexState::Complete || state == IndexState::Cancelled || state == IndexState::Failed;
}

/// The status behind its mutex. The mutex is held only to copy or update the record.
struct IndexStatusCell {
  explicit IndexStatusCell(IndexStatus initial) : status(std::move(initial)) {}

  [[nodiscard]] IndexStatus snapshot() {
    const std::lock_guard lock(mutex);
    return status;
  }

  /// Held by whoever changes the state from the change until the listener has been told of it,
  /// so the listener hears the changes in the order they were made. Taken before `mutex`.
  std::mutex announce_mutex;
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
