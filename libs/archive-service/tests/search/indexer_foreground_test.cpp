// indexer_foreground_test.cpp - the indexer gives way to foreground readers of the shared
// source: it does not read while one holds the source or waits for it, and goes on after.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "indexer_archive.hpp"
#include "indexer_fakes.hpp"
#include "indexer_rules.hpp"
#include "service/search/indexer.hpp"

namespace indexer_testing {
namespace {

using namespace std::chrono_literals;
using service::IndexState;

TEST(IndexerForeground, AHeldSourceKeepsTheIndexerFromReading) {
  const IndexerArchive& archive = standard_archive();
  auto shared = open_shared(archive.path);
  const std::vector<std::uint32_t> ids = shared->source.item_ids();
  auto store = std::make_shared<FakeStore>();
  ReportLog log;
  std::optional<service::ForegroundAccess> access(std::in_place, *shared);
  service::IndexerHandle handle = service::start_indexer(store, shared, archive.folders, ids, log.listener());
  std::this_thread::sleep_for(300ms);
  // The foreground reads as it likes meanwhile.
  EXPECT_TRUE(access->source().read_item(ids[0]).has_value());
  EXPECT_EQ(handle.status().state, IndexState::Indexing);
  EXPECT_EQ(handle.status().indexed, 0U);
  EXPECT_EQ(handle.status().attachments, 0U);
  EXPECT_EQ(store->log()->call_count(), 0U);
  EXPECT_TRUE(log.reports().empty());

  access.reset();
  ASSERT_TRUE(log.wait_for_end());
  EXPECT_EQ(log.reports().back().state, IndexState::Complete);
  EXPECT_EQ(log.reports().back().indexed, ids.size());
}

TEST(IndexerForeground, AWaitingReaderIsLetInFirstAndTheStallForcesAWrite) {
  const IndexerArchive& archive = standard_archive();
  auto shared = open_shared(archive.path);
  const std::vector<std::uint32_t> ids = shared->source.item_ids();
  auto store = std::make_shared<FakeStore>();
  ReportLog log;
  const Clock::time_point started = Clock::now();
  shared->foreground_waiters.fetch_add(1);
  service::IndexerHandle handle = service::start_indexer(store, shared, archive.folders, ids, log.listener());
  std::this_thread::sleep_for(450ms);
  // The indexer sleeps instead of taking the lock while someone waits for it.
  ASSERT_TRUE(shared->mutex.try_lock());
  shared->mutex.unlock();
  EXPECT_EQ(handle.status().indexed, 0U);
  EXPECT_EQ(store->log()->call_count(), 0U);
  EXPECT_TRUE(log.reports().empty());

  shared->foreground_waiters.fetch_sub(1);
  ASSERT_TRUE(log.wait_for_end());
  const std::vector<WriteCall> calls = store->log()->calls();
  const std::vector<service::IndexStatus> reports = log.reports();
  expect_flush_rule(calls, started);
  expect_report_rules(reports);
  // More than 400 ms passed before the first item: it is written alone, and reported.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].documents.size(), 1U);
  ASSERT_GE(reports.size(), 2U);
  EXPECT_EQ(reports[0].state, IndexState::Indexing);
  EXPECT_EQ(reports[0].indexed, 1U);
  EXPECT_GE(reports[0].elapsed_ms, 400U);
  EXPECT_EQ(reports.back().state, IndexState::Complete);
  EXPECT_EQ(reports.back().indexed, ids.size());
}

}  // namespace
}  // namespace indexer_testing
