// analytics.hpp - the local usage statistics: the installation record, the counters of the
// open archive, and the stream of usage events handed to a sink.
//
// One handle lives in the service and copies travel with export jobs; all copies share the
// sink, the record and the session slot. The slot's mutex is held only to take, replace or
// count, never while the sink runs.
//
//   service::Analytics analytics = service::Analytics::create(sink, app_data_dir);
//   analytics.record_launch();
//   analytics.start_session();                          // an archive was opened
//   analytics.count(service::UsageCounter::searches);
//   analytics.end_session();                            // emits the SessionSummary
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "service/usage/installation_record.hpp"
#include "service/usage/usage_counter.hpp"
#include "service/usage/usage_event.hpp"

namespace service {

struct UsageSessionSlot;

/// Cheap to copy; callable from any thread.
class Analytics {
 public:
  /// Reads and rewrites "installation.json" in `data_dir` (see load_installation_record);
  /// without a data folder nothing is read or written and every start is a first run.
  [[nodiscard]] static Analytics create(UsageSink sink, const std::optional<std::filesystem::path>& data_dir);
  /// No data folder, and a sink that discards every event.
  [[nodiscard]] static Analytics discarding();

  /// Emits FirstLaunch on a first run, then Launch with the launch count.
  void record_launch() const;
  /// Puts a new session (all counters 0, started now) in the slot; a session already there
  /// is dropped without a summary.
  void start_session() const;
  /// Takes the session out of the slot and emits its SessionSummary; without one, nothing.
  void end_session() const;
  /// Adds 1 to the counter of the open session; without one, nothing.
  void count(UsageCounter counter) const;
  /// Sets the open session's attachments_indexed (the index's attachment count when the
  /// archive closes); without a session, nothing.
  void store_attachments_indexed(std::uint64_t attachments) const;
  /// Calls the sink with the event on this thread. An exception out of the sink is dropped.
  void emit(const UsageEvent& event) const noexcept;

  [[nodiscard]] const InstallationRecord& record() const noexcept { return *record_; }

 private:
  Analytics(std::shared_ptr<const UsageSink> sink, std::shared_ptr<const InstallationRecord> record);

  std::shared_ptr<const UsageSink> sink_;
  std::shared_ptr<const InstallationRecord> record_;
  std::shared_ptr<UsageSessionSlot> slot_;
};

}  // namespace service
