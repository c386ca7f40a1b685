// indexer_foreground_test.cpp - the indexer gives way to foreground readers of the shared
// source: it does not read while one holds the source or waits for it, and goes on after.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "indexer_archive.hpp"
#include "indexer_fakes.hpp"
#include "indexer_rules.hpp"
#include "indexer_run.hpp"
#include "search/indexer.hpp"

namespace indexer_testing {
namespace {

using namespace std::chrono_literals;
using service::IndexState;

TEST(IndexerForeground, AHeldSourceKeepsTheIndexerFromReading) {
  Prepared p;
  std::optional<service::ForegroundAccess> access(std::in_place, *p.shared);
  service::IndexerHandle handle = p.start();
  std::this_thread::sleep_for(300ms);
  // The foreground reads as it likes meanwhile.
  EXPECT_TRUE(access->source().read_item(p.ids[0]).has_value());
  EXPECT_EQ(handle.status().state, IndexState::Indexing);
  EXPECT_EQ(handle.status().indexed, 0U);
  EXPECT_EQ(handle.status().attachments, 0U);
  EXPECT_EQ(p.store->log()->call_count(), 0U);
  EXPECT_TRUE(p.log.reports().empty());

  access.reset();
  ASSERT_TRUE(p.log.wait_for_end());
  EXPECT_EQ(p.log.reports().back().state, IndexState::Complete);
  EXPECT_EQ(p.log.reports().back().indexed, p.ids.size());
}

TEST(IndexerForeground, AWaitingReaderIsLetInFirstAndTheStallForcesAWrite) {
  Prepared p;
  const Clock::time_point started = Clock::now();
  p.shared->foreground_waiters.fetch_add(1);
  service::IndexerHandle handle = p.start();
  std::this_thread::sleep_for(450ms);
  // The indexer sleeps instead of taking the lock while someone waits for it.
  ASSERT_TRUE(p.shared->mutex.try_lock());
  p.shared->mutex.unlock();
  EXPECT_EQ(handle.status().indexed, 0U);
  EXPECT_EQ(p.store->log()->call_count(), 0U);
  EXPECT_TRUE(p.log.reports().empty());

  p.shared->foreground_waiters.fetch_sub(1);
  ASSERT_TRUE(p.log.wait_for_end());
  const std::vector<WriteCall> calls = p.store->log()->calls();
  const std::vector<service::IndexStatus> reports = p.log.reports();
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
  EXPECT_EQ(reports.back().indexed, p.ids.size());
}

}  // namespace
}  // namespace indexer_testing
