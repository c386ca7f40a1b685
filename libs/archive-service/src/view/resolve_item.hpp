// resolve_item.hpp - the step every foreground read of one item shares: take the shared source,
// check and read the item, and walk an embedded path down to an attached message.
//
//   service::ForegroundAccess access(*archive->source);
//   auto item = service::resolve_item(access.source(), nid, path);   // the lock is held by `access`
//   if (!item) return std::unexpected(item.error());
//   const archive::MessageRecord& shown = item->shown();
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "service/errors/api_error.hpp"

namespace service {

/// The top-level record read and the message the embedded path leads to inside it.
class ResolvedItem {
 public:
  ResolvedItem(archive::MessageRecord top, std::uint32_t folder, std::span<const std::uint64_t> path);
  ResolvedItem(ResolvedItem&&) noexcept = default;

  [[nodiscard]] const archive::MessageRecord& top() const noexcept { return *top_; }
  [[nodiscard]] const archive::MessageRecord& shown() const noexcept { return *shown_; }
  /// The node id of the folder holding the top-level item.
  [[nodiscard]] std::uint32_t folder() const noexcept { return folder_; }
  /// False when the path left the attached messages (an index out of range or not a message).
  [[nodiscard]] bool found() const noexcept { return shown_ != nullptr; }

 private:
  // On the heap so that `shown_`, which may point at it or into it, survives a move.
  std::unique_ptr<archive::MessageRecord> top_;
  std::uint32_t folder_ = 0;
  const archive::MessageRecord* shown_ = nullptr;
};

/// Reads item `nid` with exclusive use of `source` (the caller holds the shared source's lock)
/// and walks `embedded_path`. Errors: "Item not found" (not an item, or a path that does not
/// lead to an attached message) and "This item could not be read" with the reader's text.
[[nodiscard]] std::expected<ResolvedItem, ApiError> resolve_item(archive::ArchiveSource& source, std::uint32_t nid,
                                                                 std::span<const std::uint64_t> embedded_path);

/// As resolve_item, without asking the source for the item's folder first: the saves read the
/// node straight away, so a nid that is not an item fails in the read ("This item could not be
/// read" with the reader's text). `folder()` of the result is 0.
[[nodiscard]] std::expected<ResolvedItem, ApiError> resolve_item_unfiled(archive::ArchiveSource& source,
                                                                         std::uint32_t nid,
                                                                         std::span<const std::uint64_t> embedded_path);

}  // namespace service
