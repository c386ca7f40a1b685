// run_export_job.cpp - one export job from the reopen of the archive to its final state.
#include "run_export_job.hpp"

#include "archive/export/item_list.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <exception>
#include <expected>
#include <utility>

#include "archive/export/export_items.hpp"
#include "archive/export/extract_attachments.hpp"
#include "export_progress.hpp"
#include "service/errors/internal_error.hpp"
#include "service/errors/open_errors.hpp"
#include "service/usage/usage_event.hpp"
#include "text/utf8.hpp"

namespace service {
namespace {

ExportOutcome outcome_of(const ExportSummary& summary) {
  if (summary.lossless) return ExportOutcome::Lossless;
  return summary.failed_items == 0 ? ExportOutcome::LossyWithoutFailures : ExportOutcome::WithFailedItems;
}

void emit_finish_event(const ExportRequest& request, const ExportSummary& summary, std::uint64_t elapsed_ms) {
  if (summary.status == archive::ExportStatus::Cancelled) {
    request.analytics.emit(
        UsageEvent{ExportCancelled{summary.exported_items, elapsed_ms, request.scope_kind, request.format}});
  } else {
    request.analytics.emit(UsageEvent{
        ExportFinished{summary.exported_items, elapsed_ms, request.scope_kind, request.format, outcome_of(summary)}});
  }
}

void run_job(const ExportRequest& request, const JobLink& link, const std::shared_ptr<std::atomic<bool>>& cancel,
             const ExporterRun& exporter) {
  auto source = archive::ArchiveSource::open(request.source_path);
  if (!source) {
    tell_listener(link.listener, fail_export_job(link, [&](ExportJob& job) {
                    apply_open_failure(job, request.source_path, source.error());
                  }));
    return;
  }

  // The exporters export each item once, so a repeated id counts once; otherwise the total
  // would shrink at the exporter's first report.
  const std::uint64_t total =
      request.item_ids ? archive::without_repeated_ids(*request.item_ids).size() : source->item_ids().size();
  tell_listener(link.listener, update_job(link, [&](ExportJob& job) {
                  job.state = ExportJobState::Running;
                  job.total = total;
                }));

  archive::ExportOptions options;
  options.item_ids = request.item_ids;
  options.progress = export_progress_callback(link);
  options.cancel = cancel;

  auto report = exporter(request, *source, options);
  if (!report) {
    tell_listener(link.listener, fail_export_job(link, [&](ExportJob& job) {
                    apply_export_failure(job, request, elapsed_ms_since(link.started), report.error());
                  }));
    return;
  }

  ExportSummary summary = summarize_export(*report, request.destination);
  emit_finish_event(request, summary, elapsed_ms_since(link.started));
  // A run the user stopped ends cancelled even when its report reads Incomplete (something was
  // lost before the cancel): the page must not say that it completed. The summary keeps the
  // report's status, counts and notices.
  const bool cancelled = report->cancelled;
  tell_listener(link.listener, update_job(link, [&](ExportJob& job) {
                  job.state = cancelled ? ExportJobState::Cancelled : ExportJobState::Completed;
                  job.done = report->exported_items + report->failed_items + report->skipped_items;
                  job.attachments = report->attachments.total;
                  job.summary = std::move(summary);
                }));
}

/// Marks the job failed with `error` and emits the export-failed usage event.
void mark_failed(ExportJob& job, const ExportRequest& request, std::uint64_t elapsed_ms, ApiError error) {
  request.analytics.emit(
      UsageEvent{ExportFailed{elapsed_ms, ExportFailed::kFailureValue, request.scope_kind, request.format}});
  job.state = ExportJobState::Failed;
  job.error = std::move(error);
}

/// An exception ended the run: an unfinished job fails with its text. A job whose final state
/// is written already keeps it.
void fail_on_exception(const ExportRequest& request, const JobLink& link, std::string_view what) noexcept {
  try {
    auto snapshot = fail_export_job(link, [&](ExportJob& job) {
      if (!is_unfinished(job.state)) return;
      mark_failed(job, request, elapsed_ms_since(link.started),
                  internal_error(fmt::format("the export stopped: {}", what)));
    });
    if (snapshot && snapshot->state == ExportJobState::Failed) tell_listener(link.listener, snapshot);
  } catch (...) {
    // Out of memory even for the record: the status keeps its last state.
  }
}

}  // namespace

void apply_open_failure(ExportJob& job, const std::filesystem::path& archive_path, const archive::PstOpenError& error) {
  job.state = ExportJobState::Failed;
  job.error = map_open_error(text::utf8::to_valid_utf8(archive_path.filename().native()), error);
}

void apply_export_failure(ExportJob& job, const ExportRequest& request, std::uint64_t elapsed_ms,
                          std::string_view error) {
  mark_failed(job, request, elapsed_ms,
              ApiError::with_message(
                  ApiErrorCode::IO, "The export could not be completed", std::string(error),
                  "Check that the destination folder is writable and has free space. Your archive was not changed."));
}

std::expected<archive::ExportReport, std::string> run_exporter(const ExportRequest& request,
                                                               archive::ArchiveSource& source,
                                                               const archive::ExportOptions& options) {
  switch (request.format) {
    case ExportFormat::Mbox:
      return archive::export_items(source, request.destination, true, options);
    case ExportFormat::Attachments:
      return archive::extract_attachments(source, request.destination, options);
    case ExportFormat::Eml:
      break;
  }
  return archive::export_items(source, request.destination, false, options);
}

void run_export_job(ExportRequest request, JobLink link, std::shared_ptr<std::atomic<bool>> cancel) noexcept {
  // 10 characters: the system keeps at most 15.
  pthread_setname_np(pthread_self(), "export-job");
  run_export_job_with(std::move(request), link, cancel, run_exporter);
}

void run_export_job_with(ExportRequest request, const JobLink& link, const std::shared_ptr<std::atomic<bool>>& cancel,
                         const ExporterRun& exporter) noexcept {
  // A thread that lets an exception escape ends the whole program.
  try {
    run_job(request, link, cancel, exporter);
  } catch (const std::exception& error) {
    fail_on_exception(request, link, error.what());
  } catch (...) {
    fail_on_exception(request, link, "unknown error");
  }
}

}  // namespace service
