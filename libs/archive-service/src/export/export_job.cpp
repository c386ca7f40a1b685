// export_job.cpp - state names and the summary of a finished export.
#include "service/export/export_job.hpp"

#include <algorithm>
#include <map>

namespace service {

// Names the job states and condenses an exporter's report into the summary kept with the job.
// `summarize_export` copies the counts, derives the lossless flag and runs `summarize_issues` once
// for warnings and once for failures.
std::string_view export_job_state_text(ExportJobState state) noexcept {
  switch (state) {
    case ExportJobState::Preparing:
      return "preparing";
    case ExportJobState::Running:
      return "running";
    case ExportJobState::Completed:
      return "completed";
    case ExportJobState::Cancelled:
      return "cancelled";
    case ExportJobState::Failed:
      return "failed";
  }
  return "failed";
}

// Joins two sources by code: `counts_by_code` supplies the numbers, `kept` only a sample detail
// for each.
std::vector<IssueSummary> summarize_issues(std::span<const archive::Notice> kept,
                                           const archive::CountsByText& counts_by_code) {
  constexpr std::size_t kMaxIssueSummaries = 8;
  std::map<std::string_view, std::string_view> first_detail;
  // `try_emplace` leaves an existing entry alone, so the earliest notice of a code supplies its
  // detail.
  for (const auto& notice : kept) first_detail.try_emplace(notice.code, notice.detail);

  std::vector<IssueSummary> summaries;
  summaries.reserve(counts_by_code.size());
  for (const auto& [code, count] : counts_by_code) {
    const auto detail = first_detail.find(code);
    // A code that was counted but has no kept notice still gets a summary, with an empty detail.
    summaries.push_back({code, count, detail == first_detail.end() ? std::string() : std::string(detail->second)});
  }
  // Highest count first, ties by code, which keeps the order independent of `std::sort` not being
  // stable: B 3, A 3, C 7 becomes C, A, B.
  std::sort(summaries.begin(), summaries.end(), [](const IssueSummary& a, const IssueSummary& b) {
    return a.count != b.count ? a.count > b.count : a.code < b.code;
  });
  // Cutting after the sort drops the rarest codes: of ten, the last two go.
  if (summaries.size() > kMaxIssueSummaries) summaries.resize(kMaxIssueSummaries);
  return summaries;
}

ExportSummary summarize_export(const archive::ExportReport& report, const std::filesystem::path& output_dir) {
  const auto& totals = report.attachments;
  ExportSummary summary;
  summary.status = report.status;
  // Converted and raw-preserved attachments do not count as a loss; a single skipped item or
  // source problem does.
  summary.lossless = report.failed_items == 0 && report.skipped_items == 0 && totals.unsupported == 0 &&
                     totals.failed == 0 && report.source_problems == 0;
  summary.exported_items = report.exported_items;
  summary.failed_items = report.failed_items;
  summary.skipped_items = report.skipped_items;
  summary.attachments = {totals.exact, totals.converted, totals.preserved_raw, totals.unsupported, totals.failed};
  // The totals come from the report, not from the lists below, which may have been cut.
  summary.warnings_total = report.warnings_total;
  summary.failures_total = report.failures_total;
  summary.warnings = summarize_issues(report.warnings, report.warnings_by_code);
  summary.failures = summarize_issues(report.failures, report.failures_by_code);
  summary.output_dir = output_dir.string();
  summary.report_path = (output_dir / "export-report.json").string();
  summary.manifest_path = (output_dir / "manifest.csv").string();
  return summary;
}

}  // namespace service
