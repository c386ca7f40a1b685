// indexer_run_test.cpp - whole indexer runs over an archive written by the test PST writer:
// what the writes hold, what the reports say, and how the batches are cut.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "indexer_archive.hpp"
#include "indexer_fakes.hpp"
#include "indexer_rules.hpp"
#include "indexer_run.hpp"

namespace indexer_testing {
namespace {

using namespace std::chrono_literals;
using service::IndexState;

// The archive's items with a node id that no archive holds after every tenth of them.
std::vector<std::uint32_t> items_with_missing(const std::vector<std::uint32_t>& ids) {
  const std::vector<std::uint32_t> missing = missing_nids(static_cast<std::uint32_t>(ids.size() / 10));
  std::vector<std::uint32_t> items;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    items.push_back(ids[k]);
    if (k % 10 == 9) items.push_back(missing[k / 10]);
  }
  return items;
}

TEST(IndexerRun, CompletesWithEveryReadableItemDocumentedOnce) {
  const IndexerArchive& archive = standard_archive();
  const std::vector<std::uint32_t> ids = open_shared(archive.path)->source.item_ids();
  ASSERT_EQ(ids.size(), archive.expected.size());
  const std::vector<std::uint32_t> items = items_with_missing(ids);
  const RunResult run = run_to_end(items);

  ASSERT_FALSE(run.reports.empty());
  const service::IndexStatus& last = run.reports.back();
  EXPECT_EQ(last.state, IndexState::Complete);
  // Unreadable items count as processed.
  EXPECT_EQ(last.indexed, items.size());
  EXPECT_EQ(last.total, items.size());
  EXPECT_EQ(last.attachments, archive.total_attachments);
  EXPECT_EQ(last.error, std::nullopt);
  EXPECT_EQ(run.final_status, last);
  expect_report_rules(run.reports);
  expect_flush_rule(run.calls, run.started);

  std::set<std::uint32_t> seen;
  for (const service::IndexDoc& doc : all_documents(run.calls)) {
    SCOPED_TRACE(doc.nid);
    EXPECT_TRUE(seen.insert(doc.nid).second) << "documented twice";
    const auto expected = archive.expected.find(doc.nid);
    ASSERT_NE(expected, archive.expected.end());
    EXPECT_EQ(doc.folder, expected->second.folder);
    EXPECT_EQ(doc.folder_path, expected->second.folder_path);
    EXPECT_EQ(doc.subject, expected->second.subject);
  }
  EXPECT_EQ(seen.size(), archive.expected.size());

  for (const WriteCall& call : run.calls) EXPECT_EQ(call.thread_name, "search-indexer");
  for (const std::thread::id thread : run.report_threads) EXPECT_NE(thread, std::this_thread::get_id());
  // The thread let go of the source, and closed its writer before the files were removed.
  EXPECT_EQ(run.source_references_after, 1);
  EXPECT_EQ(run.events, (std::vector<std::string>{"writer closed", "remove"}));
  // A complete run is finished once, after its last batch.
  EXPECT_EQ(run.finishes, 1);
}

TEST(IndexerRun, EdgeListsEndComplete) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> items;
  };
  const std::vector<Case> cases = {
      {"no items", {}},
      {"only unreadable items", missing_nids(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_to_end(c.items);
    ASSERT_FALSE(run.reports.empty());
    const service::IndexStatus& last = run.reports.back();
    EXPECT_EQ(last.state, IndexState::Complete);
    EXPECT_EQ(last.indexed, c.items.size());
    EXPECT_EQ(last.total, c.items.size());
    EXPECT_EQ(last.attachments, 0U);
    expect_report_rules(run.reports);
    EXPECT_TRUE(all_documents(run.calls).empty());
    // The final write is made, with nothing in it.
    ASSERT_FALSE(run.calls.empty());
    EXPECT_TRUE(run.calls.back().documents.empty());
  }
  EXPECT_EQ(run_to_end({}).reports.size(), 1U);
}

TEST(IndexerRun, FullBatchIsWrittenWhenItsLastDocumentArrives) {
  const std::vector<std::uint32_t> ids = open_shared(standard_archive().path)->source.item_ids();
  // No write forced by time on any machine, however slow: the cuts come from the batch size alone.
  const service::IndexerPace unhurried{.flush_interval = std::chrono::hours(1)};
  for (const std::size_t count : {199U, 200U, 201U, 450U}) {
    SCOPED_TRACE(count);
    const RunResult run = run_to_end({ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(count)}, {}, unhurried);
    expect_flush_rule(run.calls, run.started);
    EXPECT_EQ(all_documents(run.calls).size(), count);
    // Sized at once: g++ 12 at -O2 misreports a push_back onto the vector made just before.
    std::vector<std::size_t> expected(count / 200 + 1, 200);
    expected.back() = count % 200;
    EXPECT_EQ(batch_sizes(run.calls), expected);
  }
}

TEST(IndexerRun, SlowWritesAreEachFollowedByOneProgressReport) {
  const std::vector<std::uint32_t> ids = open_shared(standard_archive().path)->source.item_ids();
  const RunResult run = run_to_end(ids, {.delay = 300ms});
  expect_report_rules(run.reports);
  ASSERT_GE(run.calls.size(), 3U);
  // Each write takes longer than the 250 ms between reports, so every write but the last is
  // followed by a report of the items written so far.
  ASSERT_EQ(run.reports.size(), run.calls.size());
  std::uint64_t written = 0;
  for (std::size_t k = 0; k + 1 < run.calls.size(); ++k) {
    written += run.calls[k].documents.size();
    EXPECT_EQ(run.reports[k].state, IndexState::Indexing);
    EXPECT_EQ(run.reports[k].indexed, written);
  }
  EXPECT_EQ(run.reports.back().state, IndexState::Complete);
  EXPECT_EQ(run.reports.back().indexed, ids.size());
  EXPECT_GE(run.reports.back().elapsed_ms, 300U * run.calls.size());
}

}  // namespace
}  // namespace indexer_testing
