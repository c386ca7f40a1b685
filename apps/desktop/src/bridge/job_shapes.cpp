// job_shapes.cpp - the export job with its summary, and the application facts.
#include "shell/bridge/job_shapes.hpp"

#include "archive/ledger/export_report.hpp"
#include "shape_parts.hpp"
#include "shell/bridge/error_object.hpp"
#include "shell/bridge/json_writer.hpp"

namespace shell {
namespace {

void write_issues(JsonWriter& out, const std::vector<service::IssueSummary>& issues) {
  out.begin_array();
  for (const service::IssueSummary& issue : issues) {
    out.begin_object();
    out.key("code");
    out.string(issue.code);
    out.key("count");
    out.unsigned_number(issue.count);
    out.key("example");
    out.string(issue.example);
    out.end_object();
  }
  out.end_array();
}

void write_summary(JsonWriter& out, const service::ExportSummary& summary) {
  out.begin_object();
  out.key("status");
  out.string(archive::to_string(summary.status));
  out.key("lossless");
  out.boolean(summary.lossless);
  out.key("exportedItems");
  out.unsigned_number(summary.exported_items);
  out.key("failedItems");
  out.unsigned_number(summary.failed_items);
  out.key("skippedItems");
  out.unsigned_number(summary.skipped_items);
  out.key("attachments");
  write_attachment_counts(out, summary.attachments);
  out.key("warningsTotal");
  out.unsigned_number(summary.warnings_total);
  out.key("failuresTotal");
  out.unsigned_number(summary.failures_total);
  out.key("warnings");
  write_issues(out, summary.warnings);
  out.key("failures");
  write_issues(out, summary.failures);
  out.key("outputDir");
  out.string(summary.output_dir);
  out.key("reportPath");
  out.string(summary.report_path);
  out.key("manifestPath");
  out.string(summary.manifest_path);
  out.end_object();
}

}  // namespace

std::string write_export_job(const service::ExportJob& job) {
  JsonWriter out;
  out.begin_object();
  out.key("id");
  out.unsigned_number(job.id);
  out.key("format");
  out.string(service::export_format_text(job.format));
  out.key("scopeLabel");
  out.string(job.scope_label);
  out.key("state");
  out.string(service::export_job_state_text(job.state));
  out.key("done");
  out.unsigned_number(job.done);
  out.key("total");
  out.unsigned_number(job.total);
  out.key("attachments");
  out.unsigned_number(job.attachments);
  out.key("destination");
  out.string(job.destination);
  out.key("elapsedMs");
  out.unsigned_number(job.elapsed_ms);
  out.key("error");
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
  if (!job) return "null";
  return write_export_job(*job);
}

std::string write_app_info(const service::AppInfo& info) {
  JsonWriter out;
  out.begin_object();
  out.key("version");
  out.string(info.version);
  out.key("platform");
  out.string(info.platform);
  out.key("ostEnabled");
  out.boolean(info.ost_enabled);
  out.end_object();
  return std::move(out).take();
}

}  // namespace shell
