// job_shapes.cpp - the export job with its summary, and the application facts.
#include "shell/bridge/job_shapes.hpp"

#include "archive/ledger/export_report.hpp"
#include "shape_parts.hpp"
#include "shell/bridge/error_object.hpp"
#include "text/json_writer.hpp"

namespace shell {
namespace {

// Writes an export job, its optional summary and the application facts as JSON text.
// write_export_job builds the job object and hands its writer to write_error_fields and
// write_summary for the nested parts; write_summary in turn uses write_issues for both of its
// issue lists. The status function adds the case of having no job.
void write_issues(text::JsonWriter& out, const std::vector<service::IssueSummary>& issues) {
  out.begin_array();
  for (const service::IssueSummary& issue : issues) {
    out.begin_object();
    out.member("code", issue.code);
    out.member("count", issue.count);
    out.member("example", issue.example);
    out.end_object();
  }
  out.end_array();
}

// The totals are copied from the summary and not added up from the issue lists, so a change to
// those lists does not alter them here.
void write_summary(text::JsonWriter& out, const service::ExportSummary& summary) {
  out.begin_object();
  out.member("status", archive::to_string(summary.status));
  out.member("lossless", summary.lossless);
  out.member("exportedItems", summary.exported_items);
  out.member("failedItems", summary.failed_items);
  out.member("skippedItems", summary.skipped_items);
  out.key("attachments");
  write_attachment_counts(out, summary.attachments);
  out.member("warningsTotal", summary.warnings_total);
  out.member("failuresTotal", summary.failures_total);
  out.key("warnings");
  write_issues(out, summary.warnings);
  out.key("failures");
  write_issues(out, summary.failures);
  out.member("outputDir", summary.output_dir);
  out.member("reportPath", summary.report_path);
  out.member("manifestPath", summary.manifest_path);
  out.end_object();
}

}  // namespace

std::string write_export_job(const service::ExportJob& job) {
  text::JsonWriter out;
  out.begin_object();
  out.member("id", job.id);
  out.member("format", service::export_format_text(job.format));
  out.member("scopeLabel", job.scope_label);
  out.member("state", service::export_job_state_text(job.state));
  out.member("done", job.done);
  out.member("total", job.total);
  out.member("attachments", job.attachments);
  out.member("destination", job.destination);
  out.member("elapsedMs", job.elapsed_ms);
  out.key("error");
  // The error and the summary are tested separately, and each key is written whether or not its
  // value exists. A reader therefore finds the same members in every job state, with null for what
  // is absent.
  if (job.error) {
    write_error_fields(out, *job.error);
  } else {
    out.null();
  }
  out.key("summary");
  if (job.summary) {
    write_summary(out, *job.summary);
  } else {
    out.null();
  }
  out.end_object();
  return std::move(out).take();
}

std::string write_export_job_status(const std::optional<service::ExportJob>& job) {
  // Without a job the reply is the JSON literal null, so the result is still valid JSON and not an
  // empty text.
  if (!job) return "null";
  return write_export_job(*job);
}

std::string write_app_info(const service::AppInfo& info) {
  text::JsonWriter out;
  out.begin_object();
  out.member("version", info.version);
  out.member("platform", info.platform);
  out.member("ostEnabled", info.ost_enabled);
  out.end_object();
  return std::move(out).take();
}

}  // namespace shell
