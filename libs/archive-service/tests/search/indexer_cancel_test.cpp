// indexer_cancel_test.cpp - the cancel flag seen by the indexer thread, and a close marking the
// index cancelled: one cancelled report with the items written so far, and nothing after it.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(IndexerCancel, MidRunGivesOneCancelledReportWithTheWrittenCount) {
  Gate gate;
  Prepared p(WriterScript{.on_enter = [&gate](std::size_t call) {
    if (call == 0) gate.wait();
  }});
  service::IndexerHandle handle = p.start();
  EXPECT_FALSE(handle.cancel_raised());
  // Cancel while the first write is under way: the thread sees the flag before its next item.
  gate.wait_until_reached();
  handle.raise_cancel();
  EXPECT_TRUE(handle.cancel_raised());
  gate.open();
  ASSERT_TRUE(p.log.wait_for_end());
  handle.shutdown();

  const std::vector<service::IndexStatus> reports = p.log.reports();
  const std::vector<WriteCall> calls = p.store->log()->calls();
  ASSERT_EQ(calls.size(), 1U);
  expect_report_rules(reports);
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const service::IndexStatus& r) { return r.state == IndexState::Cancelled; }),
            1);
  const service::IndexStatus& last = reports.back();
  EXPECT_EQ(last.state, IndexState::Cancelled);
  EXPECT_EQ(last.indexed, calls[0].documents.size());
  EXPECT_EQ(last.total, p.ids.size());
  EXPECT_EQ(last.attachments, expected_attachments(calls[0].documents));
  EXPECT_EQ(last.error, std::nullopt);
  EXPECT_EQ(handle.status(), last);
  // Only a run that reached every item is finished.
  EXPECT_EQ(p.store->log()->finishes.load(), 0);
  // The thread has been joined: no report can follow.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(p.log.reports().size(), reports.size());
}

TEST(IndexerCancel, BeforeTheFirstWriteNothingIsWrittenButAttachmentsAreCounted) {
  Prepared p;
  // A waiting foreground reader holds the thread before its first read, past its first cancel
  // check; the cancel raised then is seen before the second item, long before any write is due.
  p.shared->foreground_waiters.fetch_add(1);
  service::IndexerHandle handle = p.start();
  std::this_thread::sleep_for(100ms);
  handle.raise_cancel();
  p.shared->foreground_waiters.fetch_sub(1);
  ASSERT_TRUE(p.log.wait_for_end());
  handle.shutdown();

  const std::vector<service::IndexStatus> reports = p.log.reports();
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].state, IndexState::Cancelled);
  EXPECT_EQ(reports[0].indexed, 0U);
  EXPECT_EQ(reports[0].attachments, standard_archive().expected.at(p.ids[0]).attachments);
  EXPECT_EQ(p.store->log()->call_count(), 0U);
}

// A close that lands while a write is held: the page hears one cancelled status, from the
// close, and the state stays cancelled after the thread has ended.
TEST(IndexerCancel, CloseDuringAWriteIsAnnouncedOnceAndStaysCancelled) {
  struct Case {
    const char* name;
    // Items indexed: the whole archive, so the held write is followed by more items, or a
    // few, so the held write is the final one.
    std::size_t items;
    // How long the write is held before the close: past 250 ms a progress report is due
    // once it returns.
    std::chrono::milliseconds held;
  };
  const Case cases[] = {
      {"a write after which progress is due", 0, 300ms},
      {"the final write", 3, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gate gate;
    Prepared p(WriterScript{.on_enter = [&gate](std::size_t call) {
      if (call == 0) gate.wait();
    }});
    if (c.items != 0) p.ids.resize(c.items);
    service::IndexerHandle handle = p.start();
    gate.wait_until_reached();
    std::this_thread::sleep_for(c.held);
    handle.cancel_for_close(p.log.listener());
    gate.open();
    handle.shutdown();

    const std::vector<service::IndexStatus> reports = p.log.reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].state, IndexState::Cancelled);
    EXPECT_EQ(reports[0].error, std::nullopt);
    const std::vector<WriteCall> calls = p.store->log()->calls();
    ASSERT_EQ(calls.size(), 1U);
    const service::IndexStatus last = handle.status();
    EXPECT_EQ(last.state, IndexState::Cancelled);
    EXPECT_EQ(last.indexed, calls[0].documents.size());
    EXPECT_EQ(last.total, p.ids.size());
    EXPECT_EQ(last.error, std::nullopt);
  }
}

}  // namespace
}  // namespace indexer_testing
