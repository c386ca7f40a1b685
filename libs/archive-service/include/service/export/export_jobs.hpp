// export_jobs.hpp - the controller of the one bulk export that may run at a time.
//
// It keeps the current or last job record (the status slot, shared with the job thread and its
// progress reports), the running job's cancel flag and thread, and the progress listener. A job
// runs on its own "export-job" thread over an archive source it opens for itself. Locks are taken
// one at a time, except that cancelling reads the status while it holds the running lock
// (running, then status, never the other way round), a start tells the listener of the new job
// while it holds the listener lock, and a start holds its own lock from the busy check until the
// new thread is in the running slot (the other locks are taken inside it). A stop takes the start
// lock too, so it waits for a start under way and then stops the job that start began.
//
//   service::ExportJobs jobs;
//   jobs.set_progress_listener([](const service::ExportJob& job) { emit(job); });
//   auto job = jobs.start_export_job(std::move(request));   // state preparing, or why not
//   if (auto status = jobs.export_job_status()) show(*status);
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "service/errors/api_error.hpp"
#include "service/export/export_job.hpp"
#include "service/export/export_request.hpp"

namespace service {

/// The current or last job record, shared by reference count with the job thread.
struct ExportStatusSlot {
  std::mutex mutex;
  std::optional<ExportJob> job;
};

/// The job that runs in the background: its cancel flag and its thread.
struct RunningJob {
  std::shared_ptr<std::atomic<bool>> cancel;
  std::thread thread;
};

class ExportJobs {
 public:
  ExportJobs();
  ExportJobs(const ExportJobs&) = delete;
  ExportJobs& operator=(const ExportJobs&) = delete;
  /// Stops the running job, so no job thread outlives the controller.
  ~ExportJobs();

  /// Replaces the listener; jobs already running keep the one they started with.
  void set_progress_listener(ExportProgressListener listener);
  /// Creates the job (state preparing), tells the listener and starts its "export-job" thread,
  /// which reopens the archive and runs the exporter. Refused while the current job is
  /// unfinished; overlapping starts are taken one after the other, so at most one is accepted.
  [[nodiscard]] std::expected<ExportJob, ApiError> start_export_job(ExportRequest request);
  /// A copy of the current or last job; nothing before the first start.
  [[nodiscard]] std::optional<ExportJob> export_job_status() const;
  /// Raises the running job's cancel flag when that job is unfinished.
  [[nodiscard]] std::expected<void, ApiError> cancel_export_job();
  /// Cancels the running job, if one is held, and waits for its thread to end. A start under
  /// way on another thread is waited for first, so the job it starts is stopped too.
  void stop_running_job();

  /// Test seam: `hook` runs on the starting thread after a job's thread has started and before
  /// that thread is held in the running slot. It must not throw.
  void set_thread_started_hook(std::function<void()> hook);

 private:
  // `stop_running_job` for a caller that holds the start lock.
  void stop_held_job();

  // Held from the busy check until the new job's thread is in the running slot.
  std::mutex start_mutex_;
  // Guarded by the start lock.
  std::function<void()> thread_started_hook_;
  std::shared_ptr<ExportStatusSlot> status_;
  std::atomic<std::uint64_t> next_id_{1};
  std::mutex running_mutex_;
  std::optional<RunningJob> running_;
  mutable std::mutex listener_mutex_;
  std::shared_ptr<const ExportProgressListener> listener_;
};

}  // namespace service
