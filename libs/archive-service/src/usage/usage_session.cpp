// usage_session.cpp - a session's summary.
#include "usage/usage_session.hpp"

namespace service {

SessionSummary UsageSession::summary(std::chrono::steady_clock::time_point now) noexcept {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
  return SessionSummary{
      .items_opened = at(UsageCounter::items_opened).load(),
      .items_with_attachments_opened = at(UsageCounter::items_with_attachments_opened).load(),
      .searches = at(UsageCounter::searches).load(),
      .emls_saved = at(UsageCounter::emls_saved).load(),
      .attachments_saved = at(UsageCounter::attachments_saved).load(),
      .attachments_indexed = at(UsageCounter::attachments_indexed).load(),
      .duration_ms = elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0,
      .exports_requested = at(UsageCounter::exports_requested).load() != 0,
      .exports_started = at(UsageCounter::exports_started).load() != 0,
  };
}

}  // namespace service
