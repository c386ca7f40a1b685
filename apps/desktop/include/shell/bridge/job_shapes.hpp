// job_shapes.hpp - the replies of start_export, export_job_status and app_info, and the payload
// of "export-progress".
//
// An export job text is a picture of one moment of the job record, written from a copy the
// service took under its own lock; nothing here locks. The job's `error` member is written in
// declared order (code, title, message, hint, sourceUnchanged), unlike the error object a
// command rejects with.
//
//   svc.set_export_listener([&](const service::ExportJob& job) {
//     emit("export-progress", shell::write_export_job(job));
//   });
#pragma once

#include <optional>
#include <string>

#include "service/export/export_job.hpp"
#include "service/session/archive_summary.hpp"

namespace shell {

/// {"id":…,"format":…,"scopeLabel":…,"state":…,"done":…,"total":…,"attachments":…,
/// "destination":…,"elapsedMs":…,"error":…,"summary":…}
[[nodiscard]] std::string write_export_job(const service::ExportJob& job);

/// The reply of export_job_status: the job's text, or the bare text null before any job.
[[nodiscard]] std::string write_export_job_status(const std::optional<service::ExportJob>& job);

/// {"version":…,"platform":…,"ostEnabled":…}, the platform as the service reports it.
[[nodiscard]] std::string write_app_info(const service::AppInfo& info);

}  // namespace shell
