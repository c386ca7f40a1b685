// indexer_run.cpp - a whole indexer run with a fake store.
#include "indexer_run.hpp"

#include <gtest/gtest.h>

#include "indexer_archive.hpp"
#include "search/indexer.hpp"

namespace indexer_testing {

// Drives one indexer run against a fake store and gathers what it leaves behind. Prepared opens
// the archive and reads its item ids through shared, so shared must stay declared before ids.
// run_to_end starts the indexer, waits for the log to see the end, shuts the handle down, and only
// then copies the results.
Prepared::Prepared(WriterScript script)
    : shared(open_shared(standard_archive().path)),
      ids(shared->source.item_ids()),
      store(std::make_shared<FakeStore>(std::move(script))) {}

service::IndexerHandle Prepared::start(service::IndexerPace pace) {
  return service::start_indexer(store, shared, standard_archive().folders, ids, log.listener(), pace);
}

RunResult run_to_end(std::vector<std::uint32_t> items, WriterScript script, service::IndexerPace pace) {
  Prepared prepared(std::move(script));
  prepared.ids = std::move(items);
  RunResult run;
  // Taken before the start, so the gap measured to the first write can only come out longer.
  run.started = Clock::now();
  service::IndexerHandle handle = prepared.start(pace);
  EXPECT_TRUE(prepared.log.wait_for_end()) << "the indexer did not end";
  handle.shutdown();
  run.final_status = handle.status();
  run.reports = prepared.log.reports();
  run.report_threads = prepared.log.threads();
  run.calls = prepared.store->log()->calls();
  run.events = prepared.store->log()->events();
  run.finishes = prepared.store->log()->finishes.load();
  run.source_references_after = prepared.shared.use_count();
  return run;
}

bool wait_until_final(const service::IndexerHandle& handle, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // The state is read before the deadline, so an end reached during the last sleep still counts.
  while (handle.status().state == service::IndexState::Indexing) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::uint64_t expected_attachments(const std::vector<service::IndexDoc>& documents) {
  std::uint64_t sum = 0;
  // A nid the archive does not hold makes at throw.
  for (const service::IndexDoc& doc : documents) sum += standard_archive().expected.at(doc.nid).attachments;
  return sum;
}

}  // namespace indexer_testing
