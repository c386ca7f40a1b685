// hostile_export_test.cpp - the three exporters over crafted archives that make a careless
// reader do far more work than their size justifies: each run completes in bounded time with a
// consistent ledger, and the archive is left as it was.
#include <gtest/gtest.h>

#include <chrono>

#include "archive/export/export_items.hpp"
#include "archive/export/extract_attachments.hpp"
#include "bulk_test_support.hpp"
#include "processor_time.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using namespace archive::testing;

constexpr auto kMaxRunTime = std::chrono::seconds(60);

class HostileExport : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileExport, EveryExporterFinishesInBoundedTime) {
  const std::filesystem::path path =
      std::filesystem::path(QUILLMERE_SOURCE_DIR) / "fuzz" / "regressions" / "fuzz_archive" / GetParam();
  auto source = ArchiveSource::open(path);
  ASSERT_TRUE(source.has_value()) << source.error().to_string();
  const Fingerprint before = fingerprint(path);
  for (const char* format : {"eml", "mbox", "attachments"}) {
    SCOPED_TRACE(format);
    ScratchFolder out;
    const auto start = testing_fixtures::processor_time();
    auto report = std::string_view(format) == "attachments"
                      ? extract_attachments(*source, out.path(), {})
                      : export_items(*source, out.path(), std::string_view(format) == "mbox", {});
    EXPECT_LT(testing_fixtures::processor_time() - start, kMaxRunTime);
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(report->exported_items + report->failed_items + report->skipped_items, report->source_items);
    expect_ledger_files_consistent(out.path());
  }
  EXPECT_EQ(fingerprint(path), before);
}

INSTANTIATE_TEST_SUITE_P(RegressionInputs, HostileExport,
                         ::testing::Values("table-cell-amplification.pst", "property-amplification.pst",
                                           "property-map-copy-quadratic.pst"));

}  // namespace
}  // namespace archive
