// ledger_json.cpp - key order and value forms of outcomes, notices, records and totals.
#include "ledger/ledger_json.hpp"
#include "pff/overloaded.hpp"

#include <variant>

namespace archive {

namespace {

void optional_string(JsonWriter& json, const std::optional<std::string>& text) {
  if (text) {
    json.string_value(*text);
  } else {
    json.null_value();
  }
}

}  // namespace

void write_json(JsonWriter& json, const ItemOutcome& outcome) {
  json.begin_object();
  std::visit(pff::overloaded{
                 [&json](const ItemOutcome::Exported& exported) {
                   json.key("Exported");
                   json.begin_object();
                   json.key("output");
                   json.string_value(exported.output);
                   json.key("sha256");
                   json.string_value(exported.sha256);
                   json.end_object();
                 },
                 [&json](const ItemOutcome::Failed& failed) {
                   json.key("Failed");
                   json.begin_object();
                   json.key("error");
                   json.string_value(failed.error);
                   json.end_object();
                 },
                 [&json](const ItemOutcome::Skipped& skipped) {
                   json.key("Skipped");
                   json.begin_object();
                   json.key("reason");
                   json.string_value(skipped.reason);
                   json.end_object();
                 },
             },
             outcome.value);
  json.end_object();
}

void write_json(JsonWriter& json, const Notice& notice) {
  json.begin_object();
  json.key("item");
  if (notice.item) {
    json.unsigned_value(*notice.item);
  } else {
    json.null_value();
  }
  json.key("code");
  json.string_value(notice.code);
  json.key("detail");
  json.string_value(notice.detail);
  json.end_object();
}

void write_json(JsonWriter& json, const AttachmentRecord& record) {
  json.begin_object();
  json.key("item");
  json.unsigned_value(record.item);
  json.key("path");
  json.begin_array();
  for (const std::uint64_t position : record.path) json.unsigned_value(position);
  json.end_array();
  json.key("name");
  optional_string(json, record.name);
  json.key("method");
  json.signed_value(record.method);
  json.key("outcome");
  json.string_value(to_string(record.outcome));
  json.key("detail");
  optional_string(json, record.detail);
  json.key("bytes");
  if (record.bytes) {
    json.unsigned_value(*record.bytes);
  } else {
    json.null_value();
  }
  json.key("sha256");
  optional_string(json, record.sha256);
  json.key("content_id");
  optional_string(json, record.content_id);
  json.key("inline_referenced");
  json.bool_value(record.inline_referenced);
  json.end_object();
}

void write_json(JsonWriter& json, const AttachmentTotals& totals) {
  json.begin_object();
  json.key("total");
  json.unsigned_value(totals.total);
  json.key("exact");
  json.unsigned_value(totals.exact);
  json.key("converted");
  json.unsigned_value(totals.converted);
  json.key("preserved_raw");
  json.unsigned_value(totals.preserved_raw);
  json.key("unsupported");
  json.unsigned_value(totals.unsupported);
  json.key("failed");
  json.unsigned_value(totals.failed);
  json.end_object();
}

void append_item_line(std::string& out, std::uint32_t id, const ItemOutcome& outcome) {
  JsonWriter json(out, JsonLayout::Compact);
  json.begin_object();
  json.key("nid");
  json.unsigned_value(id);
  json.key("outcome");
  write_json(json, outcome);
  json.end_object();
  out.push_back('\n');
}

void append_attachment_line(std::string& out, const AttachmentRecord& record) {
  JsonWriter json(out, JsonLayout::Compact);
  write_json(json, record);
  out.push_back('\n');
}

void append_notice_line(std::string& out, NoticeKind kind, const Notice& notice) {
  JsonWriter json(out, JsonLayout::Compact);
  json.begin_object();
  json.key("kind");
  json.string_value(to_string(kind));
  json.key("notice");
  write_json(json, notice);
  json.end_object();
  out.push_back('\n');
}

}  // namespace archive
