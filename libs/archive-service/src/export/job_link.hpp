// job_link.hpp - what the job thread and its progress reports share of one export job: the
// job's id and start instant, the status slot and the listener the job started with.
//
// Every change goes through `update_job`, which writes only while the slot still holds this
// job, so a late report of an old job can never touch a newer one. Listeners are told outside
// every lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "service/export/export_job.hpp"
#include "service/export/export_jobs.hpp"

namespace service {

using ExportClock = std::chrono::steady_clock;

/// Whole milliseconds from `start` to now, rounded down.
[[nodiscard]] inline std::uint64_t elapsed_ms_since(ExportClock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(ExportClock::now() - start).count();
  return elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0;
}

struct JobLink {
  std::uint64_t id = 0;
  ExportClock::time_point started;
  std::shared_ptr<ExportStatusSlot> status;
  /// Null when no listener was registered at the start.
  std::shared_ptr<const ExportProgressListener> listener;
};

/// Under the status lock: when the slot holds this job, applies `change` to it, sets its
/// elapsed time and returns a copy; otherwise nothing.
template <typename Change>
[[nodiscard]] std::optional<ExportJob> update_job(const JobLink& link, Change&& change) {
  std::lock_guard lock(link.status->mutex);
  auto& job = link.status->job;
  if (!job || job->id != link.id) return std::nullopt;
  change(*job);
  job->elapsed_ms = elapsed_ms_since(link.started);
  return *job;
}

/// Tells the listener of `snapshot`, if both are there. Whatever the listener throws is dropped:
/// the record is already written and the export goes on.
inline void tell_listener(const std::shared_ptr<const ExportProgressListener>& listener,
                          const std::optional<ExportJob>& snapshot) noexcept {
  if (!listener || !*listener || !snapshot) return;
  try {
    (*listener)(*snapshot);
  } catch (...) {
    // The page misses this event only.
  }
}

}  // namespace service
