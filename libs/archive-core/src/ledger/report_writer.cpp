// report_writer.cpp - export-report.json: the report's 21 keys, pretty-printed.
#include "archive/ledger/report_writer.hpp"

#include <filesystem>
#include <optional>

#include "ledger/json_writer.hpp"
#include "ledger/ledger_json.hpp"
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
    json.key(text);
    json.unsigned_value(count);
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

  std::string text;
  JsonWriter json(text, JsonLayout::Pretty);
  json.begin_object();
  json.key("format");
  json.string_value(report.format);
  json.key("source_archive");
  json.string_value(report.source_archive);
  json.key("source_items");
  json.unsigned_value(report.source_items);
  json.key("exported_items");
  json.unsigned_value(report.exported_items);
  json.key("failed_items");
  json.unsigned_value(report.failed_items);
  json.key("skipped_items");
  json.unsigned_value(report.skipped_items);
  json.key("associated_items_not_exported");
  json.unsigned_value(report.associated_items_not_exported);
  json.key("attachments");
  write_json(json, report.attachments);
  json.key("body_origins");
  write_counts(json, report.body_origins);
  json.key("conversions");
  json.unsigned_value(report.conversions);
  json.key("warnings_total");
  json.unsigned_value(report.warnings_total);
  json.key("failures_total");
  json.unsigned_value(report.failures_total);
  json.key("warnings_by_code");
  write_counts(json, report.warnings_by_code);
  json.key("failures_by_code");
  write_counts(json, report.failures_by_code);
  json.key("source_problems");
  json.unsigned_value(report.source_problems);
  json.key("status");
  json.string_value(to_string(report.status));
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
  json.key("items");
  json.string_value(*items_path);
  json.key("attachments");
  json.string_value(*attachments_path);
  json.key("notices");
  json.string_value(*notices_path);
  json.end_object();
  json.end_object();

  out.insert(out.end(), text.begin(), text.end());
  return {};
}

}  // namespace archive
