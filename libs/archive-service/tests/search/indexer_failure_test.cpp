// indexer_failure_test.cpp - how an indexer run fails: a write that fails, a writer that throws,
// a store that cannot create its writer, a listener that throws.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "indexer_archive.hpp"
#include "indexer_fakes.hpp"
#include "indexer_rules.hpp"
#include "indexer_run.hpp"
#include "search/indexer.hpp"

namespace indexer_testing {
namespace {

using service::IndexState;

// Runs the indexer against a scripted fake store and checks how each failure shows in the reports,
// the final status and the store's log. Two tests make the writer fail or throw at a chosen write,
// one makes the store refuse to create a writer, and one throws from the listener instead.
// Expected counts are worked out from the recorded writes, because the way items fall into batches
// depends on timing.
std::vector<std::uint32_t> standard_ids() { return open_shared(standard_archive().path)->source.item_ids(); }

// The same predicate scripts the fake writer and checks the result, so no batch sizes are assumed.
// With writes of 200, 200 and 50, the last case fails at the 50 and expects 400 indexed.
TEST(IndexerFailure, AFailedWriteStopsTheRunWithItsText) {
  using Predicate = std::function<bool(std::size_t, std::size_t)>;
  struct Case {
    const char* name;
    Predicate fails;
  };
  const std::vector<Case> cases = {
      {"the first write", [](std::size_t call, std::size_t) { return call == 0; }},
      {"the third write", [](std::size_t call, std::size_t) { return call == 2; }},
      {"a write that is not full (the last one)", [](std::size_t, std::size_t size) { return size < 200; }},
  };
  const std::vector<std::uint32_t> ids = standard_ids();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_to_end(ids, {.fail_when = c.fails});
    // Guards the subtraction below, which would wrap around on an empty list. The fake writer logs
    // a write before failing it, so the failed one is the last entry.
    ASSERT_FALSE(run.calls.empty());
    // The run stopped at the first write that failed.
    const std::size_t failed = run.calls.size() - 1;
    std::uint64_t written = 0;
    // For a failure at the first write this loop does not run, and the expected indexed count
    // stays 0.
    for (std::size_t k = 0; k < failed; ++k) {
      EXPECT_FALSE(c.fails(k, run.calls[k].documents.size()));
      written += run.calls[k].documents.size();
    }
    EXPECT_TRUE(c.fails(failed, run.calls[failed].documents.size()));
    expect_report_rules(run.reports);
    const service::IndexStatus& last = run.reports.back();
    EXPECT_EQ(last.state, IndexState::Failed);
    EXPECT_EQ(last.indexed, written);
    EXPECT_EQ(last.total, ids.size());
    // Includes the documents of the failed write: attachments count from reading an item, while
    // indexed counts only what was written.
    EXPECT_EQ(last.attachments, expected_attachments(all_documents(run.calls)));
    EXPECT_EQ(last.error, "search index write failed: disk I/O error");
    EXPECT_EQ(run.final_status, last);
  }
}

// An exception that escaped a thread would end the whole test program through std::terminate, so
// both kinds must turn into a Failed status. The int case has no text of its own, hence the fixed
// wording.
TEST(IndexerFailure, AnExceptionFromTheWriterEndsFailedNotTheProgram) {
  struct Case {
    const char* name;
    bool non_standard;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"a standard exception", false, "the indexer stopped: writer exploded"},
      {"anything else", true, "the indexer stopped: unknown error"},
  };
  const std::vector<std::uint32_t> ids = standard_ids();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_to_end(ids, {.throw_when = [](std::size_t call, std::size_t) { return call == 1; },
                                           .throw_non_standard = c.non_standard});
    // The write that throws is logged first, so it is the second entry, and only the first counts
    // as indexed.
    ASSERT_EQ(run.calls.size(), 2U);
    expect_report_rules(run.reports);
    const service::IndexStatus& last = run.reports.back();
    EXPECT_EQ(last.state, IndexState::Failed);
    EXPECT_EQ(last.indexed, run.calls[0].documents.size());
    EXPECT_EQ(last.error, c.error);
    EXPECT_EQ(run.final_status, last);
    // The thread still let go of everything it held.
    EXPECT_EQ(run.source_references_after, 1);
    // Exact equality also fixes the order, writer closed before remove, and shows that no searcher
    // was ever destroyed.
    EXPECT_EQ(run.events, (std::vector<std::string>{"writer closed", "remove"}));
  }
}

// A returned error and a thrown exception must end alike, with the same prefix before the store's
// text.
TEST(IndexerFailure, AStoreThatCannotCreateItsWriterLeavesNoThread) {
  struct Case {
    const char* name;
    std::optional<std::string> error;
    std::optional<std::string> thrown;
    const char* status_error;
  };
  const std::vector<Case> cases = {
      {"an error text", "unable to open database file", std::nullopt,
       "the search index could not be created: unable to open database file"},
      {"an exception", std::nullopt, "out of file handles",
       "the search index could not be created: out of file handles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepared p;
    p.store->create_error = c.error;
    p.store->create_throws = c.thrown;
    // The folder map is shared by the whole test program, so the count is compared with its value
    // before the start and not with a fixed number.
    const long folder_references = standard_archive().folders.use_count();
    service::IndexerHandle handle = p.start();

    // Told before the call returned, on the caller's thread.
    const service::IndexStatus expected{.state = IndexState::Failed,
                                        .indexed = 0,
                                        .total = p.ids.size(),
                                        .attachments = 0,
                                        .elapsed_ms = 0,
                                        .error = c.status_error};
    EXPECT_EQ(p.log.reports(), std::vector<service::IndexStatus>{expected});
    EXPECT_EQ(p.log.threads(), std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(handle.status(), expected);
    // No thread holds the source or the folder map.
    EXPECT_EQ(p.shared.use_count(), 1);
    EXPECT_EQ(standard_archive().folders.use_count(), folder_references);
    // The search answers with the stored error and, as the next check shows, without trying to
    // open a searcher.
    EXPECT_EQ(handle.search(service::ParsedQuery{.text = {"x"}}, 0, 10).error(), c.status_error);
    EXPECT_EQ(p.store->log()->searcher_opens, 0);
    handle.shutdown();
    // Shutdown still removes the index once, even though no writer was ever created, and adds no
    // second report.
    EXPECT_EQ(p.store->log()->removes, 1);
    EXPECT_EQ(p.store->log()->writers_created, 0);
    EXPECT_EQ(p.log.reports().size(), 1U);
  }
}

TEST(IndexerFailure, AThrowingListenerDoesNotStopTheIndexer) {
  const IndexerArchive& archive = standard_archive();
  // Just above the 250 ms that must lie between progress reports, so a report is due after each
  // write. Three writes then give two progress reports and the final one, and told is 3.
  Prepared p(WriterScript{.delay = std::chrono::milliseconds(260)});
  int told = 0;
  service::IndexerHandle handle =
      service::start_indexer(p.store, p.shared, archive.folders, p.ids, [&told](const service::IndexStatus&) {
        ++told;
        throw std::runtime_error("the page is gone");
      });
  // The run was started with its own listener, so p.log hears nothing and the end has to be
  // awaited on the handle. The plain int told is read only after shutdown has joined the thread.
  ASSERT_TRUE(wait_until_final(handle));
  handle.shutdown();
  EXPECT_EQ(handle.status().state, IndexState::Complete);
  EXPECT_EQ(handle.status().indexed, p.ids.size());
  // Every write but the last was followed by a report, and the end was reported too.
  EXPECT_EQ(static_cast<std::size_t>(told), p.store->log()->call_count());
}

}  // namespace
}  // namespace indexer_testing
