// usage_session.hpp - the counters of one open archive and the mutex-guarded slot that holds
// the current one.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "service/usage/usage_counter.hpp"
#include "service/usage/usage_event.hpp"

namespace service {

struct UsageSession {
  std::array<std::atomic<std::uint64_t>, kUsageCounterCount> counters{};
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  [[nodiscard]] std::atomic<std::uint64_t>& at(UsageCounter counter) noexcept {
    return counters[static_cast<std::size_t>(counter)];
  }
  /// The summary of the counts so far, the duration measured up to `now`.
  [[nodiscard]] SessionSummary summary(std::chrono::steady_clock::time_point now) noexcept;
};

struct UsageSessionSlot {
  std::mutex mutex;
  std::shared_ptr<UsageSession> session;  // guarded by mutex; empty while no archive is open
};

}  // namespace service
