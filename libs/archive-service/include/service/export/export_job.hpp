// export_job.hpp - the one record the page sees of a bulk export, and its summary.
//
// The record is copied whole for every reply and every "export-progress" event. The summary is
// drawn from the exporter's report when the run ends; at most eight warnings and eight failures
// are summarised, the most frequent first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/export/attachment_record.hpp"
#include "archive/ledger/export_report.hpp"
#include "service/errors/api_error.hpp"
#include "service/export/export_kinds.hpp"

namespace service {

enum class ExportJobState { Preparing, Running, Completed, Cancelled, Failed };

/// "preparing", "running", "completed", "cancelled", "failed".
[[nodiscard]] std::string_view export_job_state_text(ExportJobState state) noexcept;

/// Preparing and running jobs are unfinished; the others never change again.
[[nodiscard]] constexpr bool is_unfinished(ExportJobState state) noexcept {
  return state == ExportJobState::Preparing || state == ExportJobState::Running;
}

/// One notice code of a run: how often it came up and the detail of its first kept notice.
struct IssueSummary {
  std::string code;
  std::uint64_t count = 0;
  std::string example;

  friend bool operator==(const IssueSummary&, const IssueSummary&) = default;
};

/// The attachment counts of a report without its total (wire keys exact, converted,
/// preservedRaw, unsupported, failed).
using AttachmentCounts = archive::AttachmentCounts;

/// Wire keys in order: status, lossless, exportedItems, failedItems, skippedItems, attachments,
/// warningsTotal, failuresTotal, warnings, failures, outputDir, reportPath, manifestPath.
struct ExportSummary {
  archive::ExportStatus status = archive::ExportStatus::Complete;
  bool lossless = true;
  std::uint64_t exported_items = 0;
  std::uint64_t failed_items = 0;
  std::uint64_t skipped_items = 0;
  AttachmentCounts attachments;
  std::uint64_t warnings_total = 0;
  std::uint64_t failures_total = 0;
  std::vector<IssueSummary> warnings;
  std::vector<IssueSummary> failures;
  std::string output_dir;
  std::string report_path;
  std::string manifest_path;

  friend bool operator==(const ExportSummary&, const ExportSummary&) = default;
};

/// Wire keys in order: id, format, scopeLabel, state, done, total, attachments, destination,
/// elapsedMs, error, summary.
struct ExportJob {
  std::uint64_t id = 0;
  ExportFormat format = ExportFormat::Eml;
  std::string scope_label;
  ExportJobState state = ExportJobState::Preparing;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint64_t attachments = 0;
  std::string destination;
  std::uint64_t elapsed_ms = 0;
  /// Only in the failed state.
  std::optional<ApiError> error;
  /// Only in the completed and cancelled states.
  std::optional<ExportSummary> summary;

  friend bool operator==(const ExportJob&, const ExportJob&) = default;
};

/// Told of every change of the job record; callable from any thread.
using ExportProgressListener = std::function<void(const ExportJob&)>;

/// The code summaries of one kind of notice: each code of `counts_by_code` with its count and the
/// detail of the first kept notice with that code (empty when none was kept), most frequent first,
/// equal counts in code order, at most eight.
[[nodiscard]] std::vector<IssueSummary> summarize_issues(std::span<const archive::Notice> kept,
                                                         const archive::CountsByText& counts_by_code);

/// The summary of a finished run whose destination folder is shown as `output_dir`.
[[nodiscard]] ExportSummary summarize_export(const archive::ExportReport& report,
                                             const std::filesystem::path& output_dir);

}  // namespace service
