// export_progress.cpp - the throttle and the callback the exporters report progress through.
#include "export_progress.hpp"

#include <memory>
#include <utility>

namespace service {
namespace {

// Carries an exporter's progress to the job record and the listener at a limited rate. A report
// first has to pass the throttle; `update_job` then writes the counts under the status lock, and
// the listener gets the returned copy once that lock is released. Copies of the callback share one
// reporter, and so one throttle.
struct ProgressReporter {
  explicit ProgressReporter(JobLink job) : link(std::move(job)), throttle(ExportClock::now()) {}

  JobLink link;
  ProgressThrottle throttle;

  void report_export_progress(const archive::ExportProgress& progress) {
    if (!throttle.pass(progress.done, progress.total, ExportClock::now())) return;
    const auto snapshot = update_job(link, [&](ExportJob& job) {
      job.done = progress.done;
      job.total = progress.total;
      job.attachments = progress.attachments;
    });
    tell_listener(link.listener, snapshot);
  }
};

}  // namespace

bool ProgressThrottle::pass(std::uint64_t done, std::uint64_t total, ExportClock::time_point now) {
  std::lock_guard lock(mutex_);
  // With the last report at 1000 ms, 40 of 100 at 1150 ms is dropped, while 100 of 100 at the same
  // instant passes.
  if (done != total && now - last_ < kProgressInterval) return false;
  last_ = now;
  return true;
}

archive::ExportProgressCallback export_progress_callback(JobLink link) {
  auto reporter = std::make_shared<ProgressReporter>(std::move(link));
  return [reporter](const archive::ExportProgress& progress) { reporter->report_export_progress(progress); };
}

}  // namespace service
