// run_export_job.hpp - the body of the "export-job" thread, and the routines with which it ends
// a job that cannot finish.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/source/source_errors.hpp"
#include "job_link.hpp"
#include "service/export/export_request.hpp"

namespace service {

/// Reopens the archive, runs the request's exporter and records the outcome in the job of
/// `link`. Names its thread "export-job". Never throws: an exception ends an unfinished job as
/// failed with the exception's text.
void run_export_job(ExportRequest request, JobLink link, std::shared_ptr<std::atomic<bool>> cancel) noexcept;

/// Applies `apply` to the job of `link` under the status lock (only while the slot holds it),
/// sets its elapsed time and returns a copy for the listener, which the caller tells after the
/// lock is released.
template <typename Apply>
[[nodiscard]] std::optional<ExportJob> fail_export_job(const JobLink& link, Apply&& apply) {
  return update_job(link, std::forward<Apply>(apply));
}

/// `INTERNAL` "Something went wrong" with `message`: the export could not start or stopped early.
[[nodiscard]] ApiError export_internal_error(std::string message);

/// The job failed because the archive could not be reopened.
void apply_open_failure(ExportJob& job, const std::filesystem::path& archive_path, const archive::PstOpenError& error);

/// The job failed because the exporter gave up with `error`; emits the export-failed usage event.
void apply_export_failure(ExportJob& job, const ExportRequest& request, std::uint64_t elapsed_ms,
                          std::string_view error);

}  // namespace service
