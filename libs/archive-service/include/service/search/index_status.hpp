// index_status.hpp - one snapshot of the search index's state, and who is told of changes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace service {

enum class IndexState { Idle, Indexing, Complete, Cancelled, Failed };

/// The state as the page reads it: "idle", "indexing", "complete", "cancelled", "failed".
[[nodiscard]] std::string_view index_state_text(IndexState state) noexcept;

struct IndexStatus {
  IndexState state = IndexState::Idle;
  std::uint64_t indexed = 0;
  std::uint64_t total = 0;
  std::uint64_t attachments = 0;
  std::uint64_t elapsed_ms = 0;
  /// The failure text in the failed state; absent otherwise.
  std::optional<std::string> error;

  friend bool operator==(const IndexStatus&, const IndexStatus&) = default;
};

/// Told of every reported change of the index state. Called from the indexer thread and from
/// service calls on other threads, so it must accept calls from any thread; it must not call
/// back into the index handle.
using IndexProgressListener = std::function<void(const IndexStatus&)>;

}  // namespace service
