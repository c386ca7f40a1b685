// progress_events.hpp - the two listeners that turn the service's progress reports into events
// for the page.
//
// The service reports every change of the index status and of the export job to the listeners
// it was given at setup; each listener writes its snapshot as the same JSON object that
// index_status or export_job_status would return and sends it under a fixed event name. They are
// called from the indexer's thread, the export job's thread, the blocking pool and the main
// thread at exit, possibly at once and possibly while the service holds one of its locks, so
// they only queue the event through `Platform::emit` (which never waits for the main loop) and
// never call back into the service. Every failure is dropped: the caller never sees one.
//
// The platform must outlive the service the listeners are given to.
//
//   service::Service svc(std::move(config), shell::index_progress_listener(platform));
//   svc.set_export_listener(shell::export_progress_listener(platform));
#pragma once

#include <string_view>

#include "service/export/export_job.hpp"
#include "service/search/index_status.hpp"
#include "shell/commands/platform.hpp"

namespace shell {

inline constexpr std::string_view kIndexProgressEvent = "index-progress";
inline constexpr std::string_view kExportProgressEvent = "export-progress";

/// shell::emit_index_progress
///
/// Sends "index-progress" with the status's JSON object; drops any failure.
void emit_index_progress(Platform& platform, const service::IndexStatus& status) noexcept;

/// shell::emit_export_progress
///
/// Sends "export-progress" with the job's JSON object; drops any failure.
void emit_export_progress(Platform& platform, const service::ExportJob& job) noexcept;

/// The listener the service is built with; its body is `emit_index_progress`.
[[nodiscard]] service::IndexProgressListener index_progress_listener(Platform& platform);

/// The listener registered with `Service::set_export_listener`; its body is
/// `emit_export_progress`.
[[nodiscard]] service::ExportProgressListener export_progress_listener(Platform& platform);

}  // namespace shell
