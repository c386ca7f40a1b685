// indexer_run.cpp - a whole indexer run with a fake store.
#include "indexer_run.hpp"

#include <gtest/gtest.h>

#include "indexer_archive.hpp"
#include "service/search/indexer.hpp"

namespace indexer_testing {

RunResult run_to_end(std::vector<std::uint32_t> items, WriterScript script) {
  const IndexerArchive& archive = standard_archive();
  auto shared = open_shared(archive.path);
  auto store = std::make_shared<FakeStore>(std::move(script));
  ReportLog log;
  RunResult run;
  run.started = Clock::now();
  service::IndexerHandle handle =
      service::start_indexer(store, shared, archive.folders, std::move(items), log.listener());
  EXPECT_TRUE(log.wait_for_end()) << "the indexer did not end";
  handle.shutdown();
  run.final_status = handle.status();
  run.reports = log.reports();
  run.report_threads = log.threads();
  run.calls = store->log()->calls();
  run.events = store->log()->events();
  run.source_references_after = shared.use_count();
  return run;
}

bool wait_until_final(const service::IndexerHandle& handle, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (handle.status().state == service::IndexState::Indexing) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::uint64_t expected_attachments(const std::vector<service::IndexDoc>& documents) {
  std::uint64_t sum = 0;
  for (const service::IndexDoc& doc : documents) sum += standard_archive().expected.at(doc.nid).attachments;
  return sum;
}

}  // namespace indexer_testing
