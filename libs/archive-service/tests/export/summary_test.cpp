// summary_test.cpp - the summary of a finished run: the code summaries and when a run is lossless.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "service/export/export_job.hpp"

namespace {

using archive::Notice;
using service::IssueSummary;
using service::summarize_issues;

// Checks how notices and counts become a list of issue summaries, and how a report's figures
// become the lossless flag and the paths of its two output files. The issue tests pass the kept
// notices apart from the counts: the counts decide which codes appear and in what order, while the
// notices only lend an example text. The export test starts each row from a fresh report, applies
// one change and summarizes the result.
Notice notice(std::string code, std::string detail) {
  Notice made;
  made.code = std::move(code);
  made.detail = std::move(detail);
  return made;
}

TEST(SummarizeIssues, TenCodesGiveTheEightMostFrequentInCodeOrderOnTies) {
  // Ten codes: C0..C8 with these counts, and "C", a prefix of the others, tying with C4.
  archive::CountsByText counts;
  // The index is the digit in the code, so C0 and C7, with one notice each, are the two of ten
  // that fall outside the eight.
  const std::uint64_t figures[] = {1, 5, 5, 2, 9, 5, 3, 1, 2};
  for (std::size_t n = 0; n < 9; ++n) counts[fmt::format("C{}", n)] = figures[n];
  counts["C"] = 9;
  // C4 is kept twice with different details, which pins the example to the first one kept, "first
  // four".
  const std::vector<Notice> kept{notice("C4", "first four"), notice("C2", "first two"), notice("C4", "second four"),
                                 notice("C", "plain")};
  const auto summaries = summarize_issues(kept, counts);
  const std::vector<IssueSummary> expected{
      {"C", 9, "plain"}, {"C4", 9, "first four"}, {"C1", 5, ""}, {"C2", 5, "first two"},
      {"C5", 5, ""},     {"C6", 3, ""},           {"C3", 2, ""}, {"C8", 2, ""},
  };
  EXPECT_EQ(summaries, expected);
}

TEST(SummarizeIssues, EmptyInputsAndCodesWithoutKeptNotices) {
  EXPECT_TRUE(summarize_issues({}, {}).empty());
  // A kept notice whose code is not counted gives no summary; a counted code with no kept notice
  // has an empty example.
  const std::vector<Notice> kept{notice("ELSEWHERE", "x")};
  const auto summaries = summarize_issues(kept, archive::CountsByText{{"ITEM_FAILED", 2}});
  EXPECT_EQ(summaries, (std::vector<IssueSummary>{{"ITEM_FAILED", 2, ""}}));
}

TEST(SummarizeExport, LosslessUnlessSomethingWasLost) {
  struct Case {
    const char* name;
    void (*change)(archive::ExportReport&);
    bool lossless;
  };
  // Lambdas without captures convert to the plain function pointer in Case, so a row can't depend
  // on outside state.
  const Case cases[] = {
      {"clean", [](archive::ExportReport&) {}, true},
      {"conversions and warnings",
       [](archive::ExportReport& r) {
         // All of these are non-zero and still lossless: converting or keeping raw data is not
         // counted as loss.
         r.attachments.converted = 3;
         r.attachments.preserved_raw = 1;
         r.warnings_total = 4;
         r.conversions = 2;
       },
       true},
      {"a skipped item", [](archive::ExportReport& r) { r.skipped_items = 1; }, false},
      {"a failed item", [](archive::ExportReport& r) { r.failed_items = 1; }, false},
      {"an unsupported attachment", [](archive::ExportReport& r) { r.attachments.unsupported = 1; }, false},
      {"a failed attachment", [](archive::ExportReport& r) { r.attachments.failed = 1; }, false},
      {"a source problem", [](archive::ExportReport& r) { r.source_problems = 1; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    archive::ExportReport report;
    report.exported_items = 5;
    c.change(report);
    const auto summary = service::summarize_export(report, "/tmp/out");
    EXPECT_EQ(summary.lossless, c.lossless);
    EXPECT_EQ(summary.output_dir, "/tmp/out");
    EXPECT_EQ(summary.report_path, "/tmp/out/export-report.json");
    EXPECT_EQ(summary.manifest_path, "/tmp/out/manifest.csv");
  }
}

}  // namespace
