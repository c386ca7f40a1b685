// usage_counter.hpp - the counters of an open archive's usage session.
//
// Commands count their user actions through `Analytics::count`; `attachments_indexed` is
// stored, not counted, when the archive closes (`Analytics::store_attachments_indexed`).
#pragma once

#include <cstddef>

namespace service {

enum class UsageCounter {
  items_opened,
  items_with_attachments_opened,
  searches,
  emls_saved,
  attachments_saved,
  attachments_indexed,
  exports_requested,
  exports_started,
};

inline constexpr std::size_t kUsageCounterCount = 8;

}  // namespace service
