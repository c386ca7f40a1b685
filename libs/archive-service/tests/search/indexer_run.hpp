// indexer_run.hpp - one indexer run over the standard test archive with a fake store, from the
// start to the end and the shutdown, and everything it left behind for the checks.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "indexer_fakes.hpp"
#include "search/indexer.hpp"
#include "service/search/index_status.hpp"

namespace indexer_testing {

/// What a test needs to start an indexer over the standard archive: the archive opened afresh,
/// its item ids, a fake store and a report log.
struct Prepared {
  explicit Prepared(WriterScript script = {});
  /// Starts the indexer over `ids` with the archive's folder map and the log's listener.
  [[nodiscard]] service::IndexerHandle start(service::IndexerPace pace = {});

  std::shared_ptr<service::SharedSource> shared;
  std::vector<std::uint32_t> ids;
  std::shared_ptr<FakeStore> store;
  ReportLog log;
};

struct RunResult {
  std::vector<service::IndexStatus> reports;
  std::vector<std::thread::id> report_threads;
  std::vector<WriteCall> calls;
  /// The store's writer, searcher and remove events, in order.
  std::vector<std::string> events;
  /// Calls of the writer's `finish`.
  int finishes = 0;
  /// The handle's status after its shutdown.
  service::IndexStatus final_status;
  Clock::time_point started;
  /// References to the shared source left after the shutdown (1: only the test's own).
  long source_references_after = 0;
};

/// Runs the indexer over `items` of the standard archive until it reports its end, then shuts
/// it down.
[[nodiscard]] RunResult run_to_end(std::vector<std::uint32_t> items, WriterScript script = {},
                                   service::IndexerPace pace = {});

/// Waits up to `timeout` for the handle's status to leave indexing; true when it did.
bool wait_until_final(const service::IndexerHandle& handle,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

/// The attachments the standard archive's items in `documents` hold.
[[nodiscard]] std::uint64_t expected_attachments(const std::vector<service::IndexDoc>& documents);

}  // namespace indexer_testing
