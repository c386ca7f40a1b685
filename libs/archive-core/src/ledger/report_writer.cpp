// report_writer.cpp - export-report.json: the report's 21 keys, pretty-printed.
#include "archive/ledger/report_writer.hpp"

#include <filesystem>
#include <optional>

#include "ledger/ledger_json.hpp"
#include "text/json_writer.hpp"
#include "text/utf8.hpp"

namespace archive {

namespace {

// A path is written as its text; a path without a UTF-8 form (possible on POSIX, where a path
// is any bytes) would otherwise be written as replacement characters naming another file.
std::optional<std::string> path_text(const std::filesystem::path& path) {
  const std::u8string units = path.u8string();
  std::string text(units.begin(), units.end());
  if (!text::utf8::is_valid(text)) return std::nullopt;
  return text;
}

void write_counts(JsonWriter& json, const CountsByText& counts) {
  json.begin_object();
  for (const auto& [text, count] : counts) {
    json.member(text, count);
  }
  json.end_object();
}

void write_notices(JsonWriter& json, const std::vector<Notice>& notices) {
  json.begin_array();
  for (const Notice& notice : notices) write_json(json, notice);
  json.end_array();
}

}  // namespace

std::expected<void, std::string> write_report(const ExportReport& report, std::vector<std::uint8_t>& out) {
  const auto items_path = path_text(report.detail_files.items);
  const auto attachments_path = path_text(report.detail_files.attachments);
  const auto notices_path = path_text(report.detail_files.notices);
  if (!items_path || !attachments_path || !notices_path) {
    return std::unexpected(std::string("path contains invalid UTF-8 characters"));
  }

  JsonWriter json(text::JsonLayout::Indented);
  json.begin_object();
  json.member("format", report.format);
  json.member("source_archive", report.source_archive);
  json.member("source_items", report.source_items);
  json.member("exported_items", report.exported_items);
  json.member("failed_items", report.failed_items);
  json.member("skipped_items", report.skipped_items);
  json.member("associated_items_not_exported", report.associated_items_not_exported);
  json.key("attachments");
  write_json(json, report.attachments);
  json.key("body_origins");
  write_counts(json, report.body_origins);
  json.member("conversions", report.conversions);
  json.member("warnings_total", report.warnings_total);
  json.member("failures_total", report.failures_total);
  json.key("warnings_by_code");
  write_counts(json, report.warnings_by_code);
  json.key("failures_by_code");
  write_counts(json, report.failures_by_code);
  json.member("source_problems", report.source_problems);
  json.member("status", to_string(report.status));
  json.key("warnings");
  write_notices(json, report.warnings);
  json.key("failures");
  write_notices(json, report.failures);
  json.key("attachment_records");
  json.begin_array();
  for (const AttachmentRecord& record : report.attachment_records) write_json(json, record);
  json.end_array();
  json.key("items");
  json.begin_object();
  for (const auto& [id, outcome] : report.items) {
    json.key(std::to_string(id));
    write_json(json, outcome);
  }
  json.end_object();
  json.key("detail_files");
  json.begin_object();
  json.member("items", *items_path);
  json.member("attachments", *attachments_path);
  json.member("notices", *notices_path);
  json.end_object();
  json.end_object();

  const std::string written = std::move(json).take();
  out.insert(out.end(), written.begin(), written.end());
  return {};
}

}  // namespace archive
