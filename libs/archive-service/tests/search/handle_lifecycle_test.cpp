// handle_lifecycle_test.cpp - how an indexer handle is made failed, moved, shut down and
// destroyed.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "indexer_archive.hpp"
#include "indexer_fakes.hpp"
#include "indexer_run.hpp"
#include "search/indexer.hpp"

namespace indexer_testing {
namespace {

using service::IndexState;

// Follows an indexer handle through failure, repeated shutdown, replacement and moving. The tests
// read two records: the reports the listener received, and the fake store's log of closes and
// removals. Together these show that the indexing work ends before the files are removed, and that
// a handle which gave its indexer away no longer acts on it.
TEST(HandleLifecycle, FailedIndexerTellsTheListenerOnceAndIsCancelledFromTheStart) {
  ReportLog log;
  const std::string message = "the private search cache could not be created: disk full";
  service::IndexerHandle handle = service::failed_indexer(message, 42, log.listener());
  const service::IndexStatus expected{
      .state = IndexState::Failed, .indexed = 0, .total = 42, .attachments = 0, .elapsed_ms = 0, .error = message};
  EXPECT_EQ(log.reports(), std::vector<service::IndexStatus>{expected});
  // The one report arrives on the calling thread, so it is already in the log when failed_indexer
  // returns.
  EXPECT_EQ(log.threads(), std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(handle.status(), expected);
  EXPECT_TRUE(handle.cancel_raised());
  EXPECT_EQ(handle.search(service::ParsedQuery{.text = {"a"}}, 0, 10).error(), message);
  handle.shutdown();
  handle.shutdown();
  EXPECT_EQ(handle.status(), expected);
  EXPECT_EQ(log.reports().size(), 1U);
}

// Removal is repeated by each shutdown, while the writer is closed just once and the final status
// stays Complete rather than turning into Cancelled.
TEST(HandleLifecycle, ShutdownTwiceRemovesTheFilesAgainAndChangesNothingElse) {
  Prepared p;
  {
    // The inner block ends the handle's life while p still exists, so the store's log can be read
    // after the destructor has run.
    service::IndexerHandle handle = p.start();
    ASSERT_TRUE(wait_until_final(handle));
    const service::IndexStatus done = handle.status();
    EXPECT_EQ(done.state, IndexState::Complete);
    handle.shutdown();
    handle.shutdown();
    EXPECT_EQ(p.store->log()->removes, 2);
    EXPECT_EQ(handle.status(), done);
  }
  // The destructor runs it once more.
  EXPECT_EQ(p.store->log()->removes, 3);
  EXPECT_EQ(p.store->log()->events(), (std::vector<std::string>{"writer closed", "remove", "remove", "remove"}));
}

TEST(HandleLifecycle, EveryWayOfLettingGoStopsARunningIndexer) {
  enum class Way { Shutdown, Destroy, AssignOver };
  const std::vector<std::pair<const char*, Way>> ways = {
      {"shutdown", Way::Shutdown}, {"destruction", Way::Destroy}, {"assignment over it", Way::AssignOver}};
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    // The 50 ms delay in the writer keeps indexing under way when the handle is let go; a run that
    // had finished would report Complete and prove nothing about stopping.
    Prepared p(WriterScript{.delay = std::chrono::milliseconds(50)});
    std::optional<service::IndexerHandle> handle(std::in_place, p.start());
    while (p.store->log()->call_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    switch (way) {
      case Way::Shutdown:
        handle->shutdown();
        break;
      case Way::Destroy:
        handle.reset();
        break;
      case Way::AssignOver:
        *handle = service::failed_indexer("replaced", 0, {});
        break;
    }
    // The thread has ended: it saw the flag, reported, and let go of the source and the writer.
    ASSERT_FALSE(p.log.reports().empty());
    EXPECT_EQ(p.log.reports().back().state, IndexState::Cancelled);
    // One owner left means that the indexer has dropped its share of the source; p holds the
    // remaining one.
    EXPECT_EQ(p.shared.use_count(), 1);
    // The writer closes before the files go, and one removal is logged per way. In the shutdown
    // case the handle is still alive here, so its destructor has not yet added another.
    EXPECT_EQ(p.store->log()->events(), (std::vector<std::string>{"writer closed", "remove"}));
  }
}

TEST(HandleLifecycle, AMovedHandleKeepsItsIndexer) {
  Prepared p;
  service::IndexerHandle first = p.start();
  std::optional<service::IndexerHandle> second(std::in_place, std::move(first));
  // The moved-from handle owns nothing: shutting it down touches nothing.
  first.shutdown();
  // A removal at this point would have pulled the files from under the indexer that now belongs to
  // second.
  EXPECT_EQ(p.store->log()->removes, 0);
  ASSERT_TRUE(wait_until_final(*second));
  EXPECT_EQ(second->status().state, IndexState::Complete);
  second.reset();
  // Exactly one removal in total, made by the handle that ended up owning the indexer.
  EXPECT_EQ(p.store->log()->removes, 1);
}

}  // namespace
}  // namespace indexer_testing
