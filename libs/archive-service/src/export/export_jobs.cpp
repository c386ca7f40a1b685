// export_jobs.cpp - the export controller's status, listener, cancel and stop operations.
#include "service/export/export_jobs.hpp"

#include <utility>

namespace service {

ExportJobs::ExportJobs() : status_(std::make_shared<ExportStatusSlot>()) {}

ExportJobs::~ExportJobs() { stop_running_job(); }

void ExportJobs::set_progress_listener(ExportProgressListener listener) {
  auto replacement = std::make_shared<const ExportProgressListener>(std::move(listener));
  std::lock_guard lock(listener_mutex_);
  listener_.swap(replacement);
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
