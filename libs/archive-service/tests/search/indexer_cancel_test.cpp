// indexer_cancel_test.cpp - the cancel flag seen by the indexer thread: one cancelled report
// with the items written so far, and nothing after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "indexer_archive.hpp"
#include "indexer_fakes.hpp"
#include "indexer_rules.hpp"
#include "indexer_run.hpp"
#include "service/search/indexer.hpp"

namespace indexer_testing {
namespace {

using namespace std::chrono_literals;
using service::IndexState;

TEST(IndexerCancel, MidRunGivesOneCancelledReportWithTheWrittenCount) {
  const IndexerArchive& archive = standard_archive();
  auto shared = open_shared(archive.path);
  const std::vector<std::uint32_t> ids = shared->source.item_ids();
  Gate gate;
  auto store = std::make_shared<FakeStore>(WriterScript{.on_enter = [&gate](std::size_t call) {
    if (call == 0) gate.wait();
  }});
  ReportLog log;
  service::IndexerHandle handle = service::start_indexer(store, shared, archive.folders, ids, log.listener());
  EXPECT_FALSE(handle.cancel_raised());
  // Cancel while the first write is under way: the thread sees the flag before its next item.
  gate.wait_until_reached();
  handle.raise_cancel();
  EXPECT_TRUE(handle.cancel_raised());
  gate.open();
  ASSERT_TRUE(log.wait_for_end());
  handle.shutdown();

  const std::vector<service::IndexStatus> reports = log.reports();
  const std::vector<WriteCall> calls = store->log()->calls();
  ASSERT_EQ(calls.size(), 1U);
  expect_report_rules(reports);
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const service::IndexStatus& r) { return r.state == IndexState::Cancelled; }),
            1);
  const service::IndexStatus& last = reports.back();
  EXPECT_EQ(last.state, IndexState::Cancelled);
  EXPECT_EQ(last.indexed, calls[0].documents.size());
  EXPECT_EQ(last.total, ids.size());
  EXPECT_EQ(last.attachments, expected_attachments(calls[0].documents));
  EXPECT_EQ(last.error, std::nullopt);
  EXPECT_EQ(handle.status(), last);
  // The thread has been joined: no report can follow.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.reports().size(), reports.size());
}

TEST(IndexerCancel, BeforeTheFirstWriteNothingIsWrittenButAttachmentsAreCounted) {
  const IndexerArchive& archive = standard_archive();
  auto shared = open_shared(archive.path);
  const std::vector<std::uint32_t> ids = shared->source.item_ids();
  auto store = std::make_shared<FakeStore>();
  ReportLog log;
  // A waiting foreground reader holds the thread before its first read, past its first cancel
  // check; the cancel raised then is seen before the second item, long before any write is due.
  shared->foreground_waiters.fetch_add(1);
  service::IndexerHandle handle = service::start_indexer(store, shared, archive.folders, ids, log.listener());
  std::this_thread::sleep_for(100ms);
  handle.raise_cancel();
  shared->foreground_waiters.fetch_sub(1);
  ASSERT_TRUE(log.wait_for_end());
  handle.shutdown();

  const std::vector<service::IndexStatus> reports = log.reports();
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].state, IndexState::Cancelled);
  EXPECT_EQ(reports[0].indexed, 0U);
  EXPECT_EQ(reports[0].attachments, archive.expected.at(ids[0]).attachments);
  EXPECT_EQ(store->log()->call_count(), 0U);
}

}  // namespace
}  // namespace indexer_testing
