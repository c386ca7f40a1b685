// export_report.hpp - the account of one bulk export run, as the ledger's finish returns it.
//
// The report is what `export-report.json` holds (report_writer.hpp gives its bytes) and what
// the job controller summarises for the user. It owns everything in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "archive/export/attachment_record.hpp"
#include "archive/ledger/item_outcome.hpp"
#include "archive/ledger/notice.hpp"

namespace archive {

/// archive::AttachmentTotals: every attachment record of a run, counted by outcome.
struct AttachmentTotals {
  std::uint64_t total = 0;
  std::uint64_t exact = 0;
  std::uint64_t converted = 0;
  std::uint64_t preserved_raw = 0;
  std::uint64_t unsupported = 0;
  std::uint64_t failed = 0;
};

/// archive::ExportStatus of a run, decided by the first rule that holds: Incomplete when
/// something was lost (failed items or attachments, unsupported attachments, archive index
/// problems, incomplete detail files); Cancelled when the job was stopped; CompleteWithWarnings
/// when there were warnings; CompleteWithConversions when content was changed on the way;
/// Complete otherwise. Skipped items alone never make a run Incomplete.
enum class ExportStatus : std::uint8_t {
  Complete = 0,
  CompleteWithConversions = 1,
  CompleteWithWarnings = 2,
  Incomplete = 3,
  Cancelled = 4,
};

/// "Complete", "CompleteWithConversions", "CompleteWithWarnings", "Incomplete", "Cancelled".
[[nodiscard]] std::string_view to_string(ExportStatus status);

/// archive::DetailFiles: the paths of the three JSON Lines files of a run.
struct DetailFiles {
  std::filesystem::path items;
  std::filesystem::path attachments;
  std::filesystem::path notices;
};

/// Counts by text, ordered by the bytes of the text.
using CountsByText = std::map<std::string, std::uint64_t, std::less<>>;

/// archive::ExportReport, fields in the order in which export-report.json writes them.
struct ExportReport {
  std::string format;              // "eml", "mbox" or "attachments"
  std::string source_archive;      // display text of the archive's path
  std::uint64_t source_items = 0;  // distinct registered ids
  std::uint64_t exported_items = 0;
  std::uint64_t failed_items = 0;
  std::uint64_t skipped_items = 0;
  std::uint64_t associated_items_not_exported = 0;
  AttachmentTotals attachments;
  CountsByText body_origins;
  std::uint64_t conversions = 0;  // items whose EML writing produced a note
  std::uint64_t warnings_total = 0;
  std::uint64_t failures_total = 0;
  CountsByText warnings_by_code;
  CountsByText failures_by_code;
  std::uint64_t source_problems = 0;
  ExportStatus status = ExportStatus::Complete;
  // Not written to export-report.json: the run stopped at a cancel check. The status is then
  // Cancelled, or Incomplete when something was lost before the cancel.
  bool cancelled = false;
  std::vector<Notice> warnings;                      // the first 2000, in recording order
  std::vector<Notice> failures;                      // the first 2000, in recording order
  std::vector<AttachmentRecord> attachment_records;  // the first 2000, in recording order
  std::map<std::uint32_t, ItemOutcome> items;        // always empty: outcomes are in items.jsonl
  DetailFiles detail_files;
};

}  // namespace archive
