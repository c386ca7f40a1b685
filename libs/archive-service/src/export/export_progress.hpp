// export_progress.hpp - the progress reports of a running export, throttled to one per 200 ms.
//
// The report that completes the count always passes, and so does the first (the throttle starts
// as though the last report had gone out 200 ms before it was made).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "archive/export/export_options.hpp"
#include "job_link.hpp"

namespace service {

inline constexpr std::chrono::milliseconds kProgressInterval{200};

class ProgressThrottle {
 public:
  explicit ProgressThrottle(ExportClock::time_point now) : last_(now - kProgressInterval) {}

  /// Whether a report of `done` of `total` made at `now` goes out; only those that do move the
  /// instant of the last report.
  [[nodiscard]] bool pass(std::uint64_t done, std::uint64_t total, ExportClock::time_point now);

 private:
  std::mutex mutex_;
  ExportClock::time_point last_;
};

/// The exporter's progress callback for the job of `link`: reports that pass the throttle set
/// the job's done, total and attachments (never its state) and go to the listener.
[[nodiscard]] archive::ExportProgressCallback export_progress_callback(JobLink link);

}  // namespace service
