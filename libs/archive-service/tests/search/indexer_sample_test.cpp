// indexer_sample_test.cpp - the indexer over the real sample archives, with a recording store.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "document/attachment_index.hpp"
#include "fixtures.hpp"
#include "indexer_archive.hpp"
#include "indexer_fakes.hpp"
#include "indexer_rules.hpp"
#include "search/indexer.hpp"

namespace indexer_testing {
namespace {

// Runs the indexer over real sample archives and compares the outcome with a second reading made
// item by item through the same source. The first reading gives the expected counts and folder
// paths, and the run's reports, writes and documents are then checked against them. The handle is
// shut down before the reports and calls are read.
class IndexerSample : public testing::TestWithParam<const char*> {};

TEST_P(IndexerSample, CompletesWithEveryItemCounted) {
  QUILLMERE_REQUIRE_SAMPLE(path, GetParam());
  auto shared = open_shared(path);
  const std::vector<std::uint32_t> ids = shared->source.item_ids();
  ASSERT_FALSE(ids.empty());
  const auto folders = folder_index_of(shared->source);

  // What the indexer should find, read here item by item.
  std::uint64_t readable = 0;
  std::uint64_t attachments = 0;
  std::map<std::uint32_t, std::string> paths;
  for (const std::uint32_t nid : ids) {
    auto item = shared->source.read_item(nid);
    // An unreadable item gets no path and no document, but it still counts towards the indexed and
    // total figures checked below.
    if (!item) continue;
    ++readable;
    attachments += service::count_attachments(*item);
    const std::uint32_t folder = shared->source.item_folder(nid).value_or(0);
    // The folder's names are joined with slashes, and a folder the index lacks gives an empty
    // path.
    paths[nid] = folders->contains(folder) ? fmt::format("{}", fmt::join(folders->at(folder).path, "/")) : "";
  }

  auto store = std::make_shared<FakeStore>();
  ReportLog log;
  const Clock::time_point started = Clock::now();
  service::IndexerHandle handle = service::start_indexer(store, shared, folders, ids, log.listener());
  ASSERT_TRUE(log.wait_for_end());
  handle.shutdown();

  const std::vector<service::IndexStatus> reports = log.reports();
  expect_report_rules(reports);
  const std::vector<WriteCall> calls = store->log()->calls();
  expect_flush_rule(calls, started);
  const service::IndexStatus& last = reports.back();
  EXPECT_EQ(last.state, service::IndexState::Complete);
  EXPECT_EQ(last.indexed, ids.size());
  EXPECT_EQ(last.total, ids.size());
  EXPECT_EQ(last.attachments, attachments);

  std::set<std::uint32_t> seen;
  for (const service::IndexDoc& doc : all_documents(calls)) {
    SCOPED_TRACE(doc.nid);
    EXPECT_TRUE(seen.insert(doc.nid).second);
    // Stops here on an unexpected nid, since at would throw on the next line.
    ASSERT_TRUE(paths.contains(doc.nid));
    EXPECT_EQ(doc.folder_path, paths.at(doc.nid));
  }
  EXPECT_EQ(seen.size(), readable);
  // Without this, an archive with no readable item would pass with 0 documents against 0.
  EXPECT_GT(readable, 0U);
}

INSTANTIATE_TEST_SUITE_P(RealArchives, IndexerSample, testing::Values("sample-large.pst", "sample-bodies.pst"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so sample-large.pst becomes samplelargepst.
                           std::erase_if(name, [](char ch) { return ch == '-' || ch == '.'; });
                           return name;
                         });

}  // namespace
}  // namespace indexer_testing
