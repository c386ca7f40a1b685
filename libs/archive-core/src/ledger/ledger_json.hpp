// ledger_json.hpp - the written forms of the ledger's types, shared by the detail lines and
// the report, and the three detail-line forms.
#pragma once

#include <cstdint>
#include <string>

#include "archive/export/attachment_record.hpp"
#include "archive/ledger/export_report.hpp"
#include "archive/ledger/item_outcome.hpp"
#include "archive/ledger/notice.hpp"
#include "text/json_writer.hpp"

namespace archive {

using text::JsonWriter;

void write_json(JsonWriter& json, const ItemOutcome& outcome);
void write_json(JsonWriter& json, const Notice& notice);
void write_json(JsonWriter& json, const AttachmentRecord& record);
void write_json(JsonWriter& json, const AttachmentTotals& totals);

/// Each appends one compact line and its line feed to `out`.
void append_item_line(std::string& out, std::uint32_t id, const ItemOutcome& outcome);
void append_attachment_line(std::string& out, const AttachmentRecord& record);
void append_notice_line(std::string& out, NoticeKind kind, const Notice& notice);

}  // namespace archive
