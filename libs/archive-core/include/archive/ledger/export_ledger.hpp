// export_ledger.hpp - the record that every bulk export run keeps of its items and notices.
//
// A run registers the ids it means to export, gives each exactly one outcome, and records
// every attachment result and notice on the way. The ledger streams each event as one line
// to the partial file of items.jsonl, attachments.jsonl or notices.jsonl in the destination
// while the run goes on, so memory holds only counters, one flag per id and the first 2000 entries of each
// report list. `finish` accounts for the ids that never got an outcome, closes the files,
// decides the run's status and hands over the report.
//
//   auto ledger = archive::ExportLedger::create("eml", source_text, ids, associated, destination);
//   if (!ledger) return fail(fmt::format("cannot create report files: {}", ledger.error()));
//   ...  ledger->record_item(id, {archive::ItemOutcome::Exported{path, digest}}); ...
//   archive::ExportReport report = std::move(*ledger).finish();
//
// Writing a detail line never stops the run: the first failure is kept and becomes a
// REPORT_WRITE failure at finish, which makes the run Incomplete.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/export/attachment_record.hpp"
#include "archive/io/file_identity.hpp"
#include "archive/ledger/export_report.hpp"
#include "archive/ledger/item_outcome.hpp"
#include "archive/ledger/notice.hpp"

namespace archive {

/// Used only on the exporter's thread; no locks. Every call but the destructor REQUIRES a
/// ledger that is neither finished nor moved from.
class ExportLedger {
 public:
  /// At most this many entries of each report list are kept in memory; the rest are counted
  /// and streamed to the detail files only.
  static constexpr std::size_t kKeptEntries = 2000;

  /// archive::ExportLedger::create
  ///
  /// Registers `item_ids` (any order; a repeated id is registered once) and creates, or
  /// empties, the partial files (items.partial, attachments.partial, notices.partial) of
  /// items.jsonl, attachments.jsonl and notices.jsonl in `destination`, which must exist;
  /// `finish` (or dropping the ledger) renames them over those names. A final name that
  /// holds anything but a regular file (a symbolic link, a device, a FIFO, a folder) or the
  /// source archive `keep_away_from` is refused first, untouched, with the reason of
  /// `rename_into_place`. Otherwise fails with the system's error text of the first partial
  /// file that cannot be created; partial files created before it stay on disk, empty.
  [[nodiscard]] static std::expected<ExportLedger, std::string> create(
      std::string format, std::string source_archive, std::span<const std::uint32_t> item_ids,
      std::uint64_t associated_items_not_exported, const std::filesystem::path& destination,
      const std::optional<FileIdentity>& keep_away_from = std::nullopt);

  ExportLedger(ExportLedger&&) noexcept;
  ExportLedger& operator=(ExportLedger&&) noexcept;
  ExportLedger(const ExportLedger&) = delete;
  ExportLedger& operator=(const ExportLedger&) = delete;
  /// A ledger dropped without finish writes out its buffers, closes the detail files and
  /// renames them into place (errors ignored), and produces no report.
  ~ExportLedger();

  /// archive::ExportLedger::record_item
  ///
  /// Gives the registered `id` its one outcome: counts it, records an ITEM_FAILED failure for
  /// a Failed outcome, and writes its items.jsonl line. An id that was never registered, or
  /// that already has an outcome, is the caller's fault: the ledger is left unchanged and the
  /// error "item 0x{} was not registered" or "item 0x{} was given two outcomes" (upper-case
  /// hex) is returned. A caller that builds its item list with `without_repeated_ids`
  /// (archive/export/item_list.hpp) and records one outcome per list entry never meets them.
  [[nodiscard]] std::expected<void, std::string> record_item(std::uint32_t id, ItemOutcome outcome);

  /// True once `id` is registered and has its outcome.
  [[nodiscard]] bool has_outcome(std::uint32_t id) const;

  /// Counts one attachment result, records the warning or failure its outcome calls for
  /// (PreservedRaw, Unsupported, Failed), and writes its attachments.jsonl line. Any item id
  /// is accepted.
  void record_attachment(AttachmentRecord record);

  /// Counts `notice` under its code and kind and writes its notices.jsonl line.
  void notice(NoticeKind kind, Notice notice);

  /// Counts one item that went through the EML writer with this body origin.
  void count_body_origin(std::string_view body_origin);

  /// One more item whose EML writing produced at least one note.
  void add_conversion();

  /// One more archive index problem (recorded by the exporter next to a SOURCE_INDEX failure).
  void add_source_problem();

  /// The run stopped because the job was cancelled: ids without outcome become Skipped.
  void mark_cancelled();

  /// Attachment records seen so far, for progress reports.
  [[nodiscard]] std::uint64_t attachment_total() const;

  /// archive::ExportLedger::finish
  ///
  /// Gives each id still without outcome Skipped ("the job was cancelled before this item")
  /// when cancelled, else Failed ("not accounted for by the exporter"); writes out the
  /// buffers, forces the files to disk, closes them and renames them into place (notices.jsonl
  /// last) and, if any of that or any detail line failed, records the REPORT_WRITE failure
  /// "detail files incomplete: {}" (in the report only when notices.jsonl itself could not
  /// land); picks the status; and moves everything
  /// into the report. The ledger is consumed.
  [[nodiscard]] ExportReport finish() &&;

 private:
  struct State;
  explicit ExportLedger(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace archive
