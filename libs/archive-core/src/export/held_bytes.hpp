// held_bytes.hpp - about how many bytes an item read whole holds in memory: its bodies, its
// transport headers, the attachment bytes read with it, and the same for every message
// embedded in it. The small fields are left out; the estimate is there to bound how much a run
// holds of items read ahead of their turn.
//
//   read_ahead += archive::held_bytes(item);
#pragma once

#include <cstddef>

#include "archive/source/message_record.hpp"

namespace archive {

[[nodiscard]] std::size_t held_bytes(const MessageRecord& item);

}  // namespace archive
