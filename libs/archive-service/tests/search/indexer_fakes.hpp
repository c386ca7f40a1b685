// indexer_fakes.hpp - stand-ins for the index store in the indexer tests: a writer that records
// every batch (and can fail, throw, stall or wait at a chosen write), a searcher that counts its
// searches, a store that hands them out and counts its calls, and a recorder of progress
// reports.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "search/index_store.hpp"
#include "service/search/index_status.hpp"

namespace indexer_testing {

using Clock = std::chrono::steady_clock;

/// One call of `write_batch` as the fake writer saw it.
struct WriteCall {
  std::vector<service::IndexDoc> documents;
  Clock::time_point entered;
  Clock::time_point returned;
  std::string thread_name;
};

/// What a fake writer does at write number `call` (0-based) with `size` documents.
struct WriterScript {
  /// Returns this error text when it gives true.
  std::function<bool(std::size_t call, std::size_t size)> fail_when;
  std::string error = "disk I/O error";
  /// Throws (a std::runtime_error with `thrown_text`, or the int 7 when `throw_non_standard`).
  std::function<bool(std::size_t call, std::size_t size)> throw_when;
  std::string thrown_text = "writer exploded";
  bool throw_non_standard = false;
  /// Sleeps this long in every call.
  std::chrono::milliseconds delay{0};
  /// Runs at the start of every call, before anything else (a gate, say).
  std::function<void(std::size_t call)> on_enter;
};

/// What the store, its writer and its searcher did, in order, shared with the test.
struct StoreLog {
  [[nodiscard]] std::vector<WriteCall> calls() const;
  [[nodiscard]] std::size_t call_count() const;
  [[nodiscard]] std::vector<std::string> events() const;
  void add_event(std::string event);
  void add_call(WriteCall call);

  std::atomic<int> writers_created{0};
  std::atomic<int> searcher_opens{0};
  std::atomic<int> searches{0};
  std::atomic<int> removes{0};
  /// Calls of the writer's `finish`, and how many of them had their stop flag raised.
  std::atomic<int> finishes{0};
  std::atomic<int> stopped_finishes{0};
  /// Set when two searches ran on the searcher at the same time.
  std::atomic<bool> overlapping_search{false};

 private:
  mutable std::mutex mutex_;
  std::vector<WriteCall> calls_;
  std::vector<std::string> events_;
};

/// A store whose writer records into `log`.
class FakeStore final : public service::IndexStore {
 public:
  explicit FakeStore(WriterScript script = {}) : log_(std::make_shared<StoreLog>()), script_(std::move(script)) {}

  [[nodiscard]] std::expected<std::unique_ptr<service::IndexWriter>, std::string> create_writer() override;
  [[nodiscard]] std::expected<std::unique_ptr<service::IndexSearcher>, std::string> open_searcher() override;
  void remove() override;

  [[nodiscard]] const std::shared_ptr<StoreLog>& log() const noexcept { return log_; }

  /// `create_writer` returns this error text instead.
  std::optional<std::string> create_error;
  /// `create_writer` throws a std::runtime_error with this text instead.
  std::optional<std::string> create_throws;
  /// The first this many `open_searcher` calls fail with "unable to open database file".
  int failing_opens = 0;

 private:
  std::shared_ptr<StoreLog> log_;
  WriterScript script_;
};

/// Records every report; any thread.
class ReportLog {
 public:
  [[nodiscard]] service::IndexProgressListener listener();
  [[nodiscard]] std::vector<service::IndexStatus> reports() const;
  [[nodiscard]] std::vector<std::thread::id> threads() const;
  /// Waits up to `timeout` for a report whose state is not indexing; true when one came.
  bool wait_for_end(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

 private:
  struct Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<service::IndexStatus> reports;
    std::vector<std::thread::id> threads;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

/// A one-shot gate: `wait` blocks until `open` was called.
class Gate {
 public:
  void open();
  void wait();
  /// Waits until `wait` was entered at least once.
  void wait_until_reached();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool reached_ = false;
};

/// Documents of all calls, in order.
[[nodiscard]] std::vector<service::IndexDoc> all_documents(const std::vector<WriteCall>& calls);

}  // namespace indexer_testing
