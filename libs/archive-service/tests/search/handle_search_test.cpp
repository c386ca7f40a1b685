// handle_search_test.cpp - searches through the indexer handle: the status is asked first, the
// read connection is opened once and kept, searches run one at a time.
#include <gtest/gtest.h>

#include <thread>

#include "indexer_archive.hpp"
#include "indexer_fakes.hpp"
#include "indexer_run.hpp"
#include "search/indexer.hpp"

namespace indexer_testing {
namespace {

using service::IndexState;
using service::ParsedQuery;

// Drives searches through a handle whose store is a fake that counts searcher opens and searches
// and notes closes and removals. A test keeps the store next to the handle, so it can compare what
// a search returned with what reached the store. The cases cover reuse of one searcher, a retry
// after a failed open, refusal once indexing has failed, calls from several threads, and the
// closing order at shutdown.
struct Started {
  std::shared_ptr<FakeStore> store;
  service::IndexerHandle handle;
};

Started start(std::shared_ptr<FakeStore> store) {
  Prepared p;
  // Copied, not moved, because the return statement moves the parameter away first: braces
  // evaluate left to right, so store is already empty when p.start() runs.
  p.store = store;
  return {std::move(store), p.start()};
}

TEST(HandleSearch, OpensTheSearcherOnceAndPassesResultsThrough) {
  Started s = start(std::make_shared<FakeStore>());
  const ParsedQuery query{.text = {"report"}};
  // While indexing and after: both go to the same searcher.
  ASSERT_TRUE(s.handle.search(query, 0, 25).has_value());
  ASSERT_TRUE(wait_until_final(s.handle));
  for (const std::uint64_t offset : {0U, 50U, 100U}) {
    SCOPED_TRACE(offset);
    const auto page = s.handle.search(query, offset, 25);
    ASSERT_TRUE(page.has_value()) << page.error();
    ASSERT_EQ(page->rows.size(), 1U);
    // The fake echoes its arguments: offset as nid, query text as subject and limit as total. A
    // swapped or altered argument would therefore show up here.
    EXPECT_EQ(page->rows[0].nid, offset);
    EXPECT_EQ(page->rows[0].subject, "report");
    EXPECT_EQ(page->total, 25U);
  }
  EXPECT_EQ(s.store->log()->searcher_opens, 1);
  // One search before the wait and three in the loop, all served by the single open.
  EXPECT_EQ(s.store->log()->searches, 4);
}

TEST(HandleSearch, AFailedOpenIsTriedAgainByTheNextSearch) {
  auto store = std::make_shared<FakeStore>();
  store->failing_opens = 1;
  Started s = start(store);
  const auto first = s.handle.search(ParsedQuery{.text = {"a"}}, 0, 10);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error(), "unable to open database file");
  EXPECT_TRUE(s.handle.search(ParsedQuery{.text = {"a"}}, 0, 10).has_value());
  EXPECT_TRUE(s.handle.search(ParsedQuery{.text = {"a"}}, 0, 10).has_value());
  // The first open fails, the second succeeds and the third search reuses it. The failed attempt
  // never became a search, hence two searches for three calls.
  EXPECT_EQ(s.store->log()->searcher_opens, 2);
  EXPECT_EQ(s.store->log()->searches, 2);
}

// Covers three routes to the Failed state: a write error during the run, a writer that cannot be
// created, and a handle that was made failed. Each search must return that route's own error text.
TEST(HandleSearch, AFailedStatusRefusesWithoutTouchingTheStore) {
  struct Case {
    const char* name;
    // A function rather than a ready value, so each indexer starts only when its case runs.
    std::function<Started()> make;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"a failed write",
       [] {
         return start(
             std::make_shared<FakeStore>(WriterScript{.fail_when = [](std::size_t, std::size_t) { return true; }}));
       },
       "search index write failed: disk I/O error"},
      {"no writer",
       [] {
         auto store = std::make_shared<FakeStore>();
         store->create_error = "disk full";
         return start(store);
       },
       "the search index could not be created: disk full"},
      {"a failed start",
       [] {
         return Started{std::make_shared<FakeStore>(),
                        service::failed_indexer("the private search cache could not be created: disk full", 3, {})};
       },
       "the private search cache could not be created: disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Started s = c.make();
    ASSERT_TRUE(wait_until_final(s.handle));
    EXPECT_EQ(s.handle.status().state, IndexState::Failed);
    // Asked twice to show that the refusal repeats with the same text.
    for (int k = 0; k < 2; ++k) {
      const auto page = s.handle.search(ParsedQuery{.text = {"a"}}, 0, 10);
      ASSERT_FALSE(page.has_value());
      EXPECT_EQ(page.error(), c.error);
    }
    EXPECT_EQ(s.store->log()->searcher_opens, 0);
  }
}

TEST(HandleSearch, SearchesFromManyThreadsRunOneAtATime) {
  Started s = start(std::make_shared<FakeStore>());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&s] {
      for (int k = 0; k < 10; ++k) EXPECT_TRUE(s.handle.search(ParsedQuery{.text = {"a"}}, 0, 10).has_value());
    });
  }
  // All threads are joined before the log is read, so the counts below are final: 4 threads with
  // 10 searches each give 40.
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(s.store->log()->overlapping_search);
  EXPECT_EQ(s.store->log()->searcher_opens, 1);
  EXPECT_EQ(s.store->log()->searches, 40);
}

TEST(HandleSearch, ShutdownClosesTheSearcherBeforeRemovingTheFiles) {
  Started s = start(std::make_shared<FakeStore>());
  ASSERT_TRUE(wait_until_final(s.handle));
  ASSERT_TRUE(s.handle.search(ParsedQuery{.text = {"a"}}, 0, 10).has_value());
  s.handle.shutdown();
  // The searcher has to let go of the files before they are removed. The search above matters:
  // without it no searcher would be open and the middle event would be absent.
  EXPECT_EQ(s.store->log()->events(), (std::vector<std::string>{"writer closed", "searcher closed", "remove"}));
}

}  // namespace
}  // namespace indexer_testing
