// export_test_support.hpp - archives, a recording listener and usage sink, waits and
// independent readers for the export job tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "scratch_folder.hpp"
#include "service/export/export_job.hpp"
#include "service/session/service.hpp"
#include "service/usage/usage_event.hpp"
#include "synthetic_archive_file.hpp"

namespace export_test {

namespace fs = std::filesystem;

using service::testing::kSyntheticFolders;

/// A synthetic archive of `items` items, written once per size for the whole test program.
[[nodiscard]] const fs::path& synthetic_archive(std::uint32_t items);

/// Every snapshot the listener was given, in order. A hook, when set, runs on the listener's
/// thread after the snapshot is recorded (outside the log's lock), so a test can hold the job
/// thread at a chosen point.
class JobLog {
 public:
  [[nodiscard]] service::ExportProgressListener listener();
  [[nodiscard]] std::vector<service::ExportJob> snapshots();
  /// The snapshots once the last one is of a finished job. The job's status reads finished a
  /// moment before the listener is told, so a test that saw the status waits here for the log.
  [[nodiscard]] std::vector<service::ExportJob> finished_snapshots();
  void set_hook(std::function<void(const service::ExportJob&)> hook);

 private:
  std::mutex mutex_;
  std::vector<service::ExportJob> snapshots_;
  std::function<void(const service::ExportJob&)> hook_;
};

/// Holds one thread at a point until another releases it; every wait gives up after 20 s so
/// that a fault fails the test instead of hanging it.
class Gate {
 public:
  /// Marks the gate reached and waits for the release.
  void hold();
  /// Waits until a thread reached the gate; false on timeout.
  [[nodiscard]] bool wait_reached();
  void release();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

/// Usage events from any thread.
class EventLog {
 public:
  [[nodiscard]] service::UsageSink sink();
  [[nodiscard]] std::vector<service::UsageEvent> events();

 private:
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<service::UsageEvent>> events_ = std::make_shared<std::vector<service::UsageEvent>>();
};

/// The events of kind `T`, in order.
template <typename T>
[[nodiscard]] std::vector<T> events_of(const std::vector<service::UsageEvent>& events) {
  std::vector<T> found;
  for (const auto& event : events) {
    if (const auto* wanted = std::get_if<T>(&event)) found.push_back(*wanted);
  }
  return found;
}

/// The status once it reads finished; fails the test after 120 s.
[[nodiscard]] std::optional<service::ExportJob> wait_finished(
    const std::function<std::optional<service::ExportJob>()>& status);

/// The file's bytes and modification time.
struct Fingerprint {
  std::string bytes;
  fs::file_time_type modified;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};
[[nodiscard]] Fingerprint fingerprint(const fs::path& file);

/// The file as Python's json module reads it.
[[nodiscard]] nlohmann::json python_json(const fs::path& file);
/// Python's reading of the run's ledger files and report agrees with itself.
void expect_ledger_files_consistent(const fs::path& folder, bool cancelled);

/// Names of the entries directly in `folder`, sorted.
[[nodiscard]] std::vector<std::string> entries(const fs::path& folder);

/// A service over a private cache folder, reporting usage events to `events`.
class ServiceFixture : public ::testing::Test {
 protected:
  [[nodiscard]] service::Service& svc();
  /// Opens `archive` and fails the test when it cannot.
  [[nodiscard]] service::OpenedArchive open(const fs::path& archive);

  archive::testing::ScratchFolder scratch;
  EventLog events;
  JobLog log;

 private:
  std::optional<service::Service> service_;
};

}  // namespace export_test
