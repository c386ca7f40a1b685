// progress_events.cpp - the two emitters and the listeners around them.
#include "shell/commands/progress_events.hpp"

#include "shell/bridge/archive_shapes.hpp"
#include "shell/bridge/job_shapes.hpp"

namespace shell {

void emit_index_progress(Platform& platform, const service::IndexStatus& status) noexcept {
  try {
    platform.emit(kIndexProgressEvent, write_index_status(status));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the indexer never hears of a lost event
  }
}

void emit_export_progress(Platform& platform, const service::ExportJob& job) noexcept {
  try {
    platform.emit(kExportProgressEvent, write_export_job(job));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the export job never hears of a lost event
  }
}

service::IndexProgressListener index_progress_listener(Platform& platform) {
  return [&platform](const service::IndexStatus& status) { emit_index_progress(platform, status); };
}

service::ExportProgressListener export_progress_listener(Platform& platform) {
  return [&platform](const service::ExportJob& job) { emit_export_progress(platform, job); };
}

}  // namespace shell
