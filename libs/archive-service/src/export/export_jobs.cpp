// export_jobs.cpp - the export controller: starting a job, its status, the listener, cancel
// and stop.
#include "service/export/export_jobs.hpp"

#include "archive/export/item_list.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "job_link.hpp"
#include "run_export_job.hpp"
#include "service/errors/internal_error.hpp"

namespace service {

ExportJobs::ExportJobs() : status_(std::make_shared<ExportStatusSlot>()) {}

ExportJobs::~ExportJobs() { stop_running_job(); }

void ExportJobs::set_progress_listener(ExportProgressListener listener) {
  auto replacement = std::make_shared<const ExportProgressListener>(std::move(listener));
  std::lock_guard lock(listener_mutex_);
  listener_.swap(replacement);
}

std::expected<ExportJob, ApiError> ExportJobs::start_export_job(ExportRequest request) {
  // Without this, two overlapping starts could both pass the busy check before either stored
  // its job, and the second would cancel and replace the first.
  std::lock_guard start_lock(start_mutex_);
  if (const auto current = export_job_status(); current && is_unfinished(current->state)) {
    return std::unexpected(ApiError::make(ApiErrorCode::DESTINATION_INVALID, "An export is already running",
                                          "Wait for the current export to finish, or cancel it first.",
                                          "You can keep browsing while it runs."));
  }
  stop_held_job();

  ExportJob job;
  job.id = next_id_.fetch_add(1);
  job.format = request.format;
  job.scope_label = request.scope_label;
  job.state = ExportJobState::Preparing;
  // A repeated id is exported once, so it counts once here too: the total never shrinks later.
  job.total = request.item_ids ? archive::without_repeated_ids(*request.item_ids).size() : 0;
  job.destination = request.destination.string();
  const auto started = ExportClock::now();
  {
    std::lock_guard lock(status_->mutex);
    status_->job = job;
  }
  {
    std::lock_guard lock(listener_mutex_);
    tell_listener(listener_, job);
  }
  request.analytics.count(UsageCounter::exports_started);
  request.analytics.emit(UsageEvent{ExportStarted{job.total, request.scope_kind, request.format}});

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  JobLink link{job.id, started, status_, nullptr};
  {
    std::lock_guard lock(listener_mutex_);
    link.listener = listener_;
  }
  try {
    std::thread thread(run_export_job, std::move(request), link, cancel);
    if (thread_started_hook_) thread_started_hook_();
    std::lock_guard lock(running_mutex_);
    running_.emplace(RunningJob{std::move(cancel), std::move(thread)});
    return job;
  } catch (const std::exception& error) {
    // No thread (std::system_error) or no memory for its state: the job must not stay "preparing".
    const ApiError failure = internal_error(fmt::format("the export could not be started: {}", error.what()));
    tell_listener(link.listener, update_job(link, [&](ExportJob& failed) {
                    failed.state = ExportJobState::Failed;
                    failed.error = failure;
                  }));
    return std::unexpected(failure);
  }
}

std::optional<ExportJob> ExportJobs::export_job_status() const {
  std::lock_guard lock(status_->mutex);
  return status_->job;
}

std::expected<void, ApiError> ExportJobs::cancel_export_job() {
  {
    std::lock_guard running_lock(running_mutex_);
    if (running_) {
      const auto job = export_job_status();
      if (job && is_unfinished(job->state)) {
        running_->cancel->store(true);
        return {};
      }
    }
  }
  return std::unexpected(ApiError::make(ApiErrorCode::ITEM_NOT_FOUND, "No export is running",
                                        "There is no export to cancel.", "Start an export first."));
}

void ExportJobs::stop_running_job() {
  // A start under way holds this lock until its thread is in the running slot: waiting for it
  // lets the stop reach that job too, whatever point its start had reached.
  std::lock_guard start_lock(start_mutex_);
  stop_held_job();
}

void ExportJobs::set_thread_started_hook(std::function<void()> hook) {
  std::lock_guard start_lock(start_mutex_);
  thread_started_hook_ = std::move(hook);
}

void ExportJobs::stop_held_job() {
  std::optional<RunningJob> running;
  {
    std::lock_guard lock(running_mutex_);
    running.swap(running_);
  }
  if (!running) return;
  running->cancel->store(true);
  if (running->thread.joinable()) running->thread.join();
}

}  // namespace service
