// ledger_json.cpp - key order and value forms of outcomes, notices, records and totals.
#include "ledger/ledger_json.hpp"
#include "pff/overloaded.hpp"

#include <variant>

namespace archive {

namespace {

// {"name":{"field":"text"}}, the form of each outcome.
void write_outcome(JsonWriter& json, std::string_view name, std::string_view field, std::string_view text) {
  json.key(name);
  json.begin_object();
  json.member(field, text);
  json.end_object();
}

}  // namespace

void write_json(JsonWriter& json, const ItemOutcome& outcome) {
  json.begin_object();
  std::visit(
      pff::overloaded{
          [&json](const ItemOutcome::Exported& exported) {
            json.key("Exported");
            json.begin_object();
            json.member("output", exported.output);
            json.member("sha256", exported.sha256);
            json.end_object();
          },
          [&json](const ItemOutcome::Failed& failed) { write_outcome(json, "Failed", "error", failed.error); },
          [&json](const ItemOutcome::Skipped& skipped) { write_outcome(json, "Skipped", "reason", skipped.reason); },
      },
      outcome.value);
  json.end_object();
}

void write_json(JsonWriter& json, const Notice& notice) {
  json.begin_object();
  json.key("item");
  if (notice.item) {
    json.unsigned_number(*notice.item);
  } else {
    json.null();
  }
  json.member("code", notice.code);
  json.member("detail", notice.detail);
  json.end_object();
}

void write_json(JsonWriter& json, const AttachmentRecord& record) {
  json.begin_object();
  json.member("item", record.item);
  json.key("path");
  json.unsigned_array(record.path);
  json.member("name", record.name);
  json.member("method", record.method);
  json.member("outcome", to_string(record.outcome));
  json.member("detail", record.detail);
  json.member("bytes", record.bytes);
  json.member("sha256", record.sha256);
  json.member("content_id", record.content_id);
  json.member("inline_referenced", record.inline_referenced);
  json.end_object();
}

void write_json(JsonWriter& json, const AttachmentTotals& totals) {
  json.begin_object();
  json.member("total", totals.total);
  json.member("exact", totals.exact);
  json.member("converted", totals.converted);
  json.member("preserved_raw", totals.preserved_raw);
  json.member("unsupported", totals.unsupported);
  json.member("failed", totals.failed);
  json.end_object();
}

void append_item_line(std::string& out, std::uint32_t id, const ItemOutcome& outcome) {
  JsonWriter json;
  json.begin_object();
  json.member("nid", id);
  json.key("outcome");
  write_json(json, outcome);
  json.end_object();
  out.append(std::move(json).take()).push_back('\n');
}

void append_attachment_line(std::string& out, const AttachmentRecord& record) {
  JsonWriter json;
  write_json(json, record);
  out.append(std::move(json).take()).push_back('\n');
}

void append_notice_line(std::string& out, NoticeKind kind, const Notice& notice) {
  JsonWriter json;
  json.begin_object();
  json.member("kind", to_string(kind));
  json.key("notice");
  write_json(json, notice);
  json.end_object();
  out.append(std::move(json).take()).push_back('\n');
}

}  // namespace archive
