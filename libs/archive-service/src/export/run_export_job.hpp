// run_export_job.hpp - the body of the "export-job" thread, and the routines with which it ends
// a job that cannot finish.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/export/export_options.hpp"
#include "archive/ledger/export_report.hpp"
#include "archive/source/archive_source.hpp"
#include "archive/source/source_errors.hpp"
#include "job_link.hpp"
#include "service/export/export_request.hpp"

namespace service {

/// One exporter run over the reopened archive: the report, or the text of why the run was aborted.
using ExporterRun = std::function<std::expected<archive::ExportReport, std::string>(
    const ExportRequest&, archive::ArchiveSource&, const archive::ExportOptions&)>;

/// The exporter of the request's format: EML files, mbox files or extracted attachments.
[[nodiscard]] std::expected<archive::ExportReport, std::string> run_exporter(const ExportRequest& request,
                                                                             archive::ArchiveSource& source,
                                                                             const archive::ExportOptions& options);

/// The body of the "export-job" thread: names the thread and runs the job with `run_exporter`.
void run_export_job(ExportRequest request, JobLink link, std::shared_ptr<std::atomic<bool>> cancel) noexcept;

/// Reopens the archive, runs `exporter` and records the outcome in the job of `link`. Never
/// throws: an exception ends an unfinished job as failed with the exception's text.
void run_export_job_with(ExportRequest request, const JobLink& link, const std::shared_ptr<std::atomic<bool>>& cancel,
                         const ExporterRun& exporter) noexcept;

/// Applies `apply` to the job of `link` under the status lock (only while the slot holds it),
/// sets its elapsed time and returns a copy for the listener, which the caller tells after the
/// lock is released.
template <typename Apply>
[[nodiscard]] std::optional<ExportJob> fail_export_job(const JobLink& link, Apply&& apply) {
  return update_job(link, std::forward<Apply>(apply));
}

/// The job failed because the archive could not be reopened.
void apply_open_failure(ExportJob& job, const std::filesystem::path& archive_path, const archive::PstOpenError& error);

/// The job failed because the exporter gave up with `error`; emits the export-failed usage event.
void apply_export_failure(ExportJob& job, const ExportRequest& request, std::uint64_t elapsed_ms,
                          std::string_view error);

}  // namespace service
