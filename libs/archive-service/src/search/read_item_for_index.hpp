// read_item_for_index.hpp - the indexer's read of one item from the shared source, after every
// waiting foreground reader has had its turn.
#pragma once

#include <cstdint>

#include "archive/source/message_record.hpp"
#include "archive/source/source_errors.hpp"
#include "session/shared_source.hpp"

namespace service {

/// One item as the indexer reads it.
struct ItemForIndex {
  /// The item's folder node id; 0 when it has none (or is not an item of the archive).
  std::uint32_t folder = 0;
  archive::ReadResult<archive::MessageRecord> item;
};

/// Waits, in 1 ms sleeps, until no foreground reader is waiting for the source, then holds the
/// source's lock for exactly this one item: its folder, then the item itself. There is no
/// timeout: a steady stream of foreground readers stalls the indexer as long as it lasts.
[[nodiscard]] ItemForIndex read_item_for_index(SharedSource& shared, std::uint32_t nid);

}  // namespace service
