// export_ledger.cpp - registration, outcomes, counting, detail lines and the status rule.
#include "archive/ledger/export_ledger.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "archive/ledger/name_debug_form.hpp"
#include "io/output_descriptor.hpp"
#include "ledger/detail_file.hpp"
#include "ledger/ledger_json.hpp"

namespace archive {

namespace {

constexpr const char* CANCELLED_BEFORE_ITEM = "the job was cancelled before this item";
constexpr const char* NOT_ACCOUNTED_FOR = "not accounted for by the exporter";

std::uint64_t sum_of(const CountsByText& counts) {
  return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0},
                         [](std::uint64_t sum, const auto& entry) { return sum + entry.second; });
}

void count_under(CountsByText& counts, std::string_view text) {
  if (auto found = counts.find(text); found != counts.end()) {
    ++found->second;
  } else {
    counts.emplace(std::string(text), 1);
  }
}

template <class T>
void keep_bounded(std::vector<T>& kept, T entry) {
  if (kept.size() < ExportLedger::kKeptEntries) kept.push_back(std::move(entry));
}

}  // namespace

struct ExportLedger::State {
  std::string format;
  std::string source_archive;
  std::vector<std::uint32_t> registered_ids;  // ascending, distinct
  std::vector<std::uint8_t> has_outcome;      // one flag per registered id
  std::vector<AttachmentRecord> attachment_records;
  std::vector<Notice> warnings;
  std::vector<Notice> failures;
  DetailFiles paths;
  DetailFile items_file;
  DetailFile attachments_file;
  DetailFile notices_file;
  std::optional<std::string> first_detail_error;
  CountsByText warnings_by_code;
  CountsByText failures_by_code;
  AttachmentTotals attachments;
  std::uint64_t exported_items = 0;
  std::uint64_t failed_items = 0;
  std::uint64_t skipped_items = 0;
  CountsByText body_origins;
  std::uint64_t conversions = 0;
  std::uint64_t associated_items_not_exported = 0;
  std::uint64_t source_problems = 0;
  bool cancelled = false;
  std::string line;  // scratch buffer reused for every detail line

  // Writing a detail line never stops the run; only the first failure is kept for the report.
  void write_line(DetailFile& file) {
    if (auto appended = file.append(line); !appended && !first_detail_error) first_detail_error = appended.error();
    line.clear();
  }

  void flush_noting_errors(DetailFile& file) {
    if (auto flushed = file.flush(); !flushed && !first_detail_error) first_detail_error = flushed.error();
  }

  void finish_noting_errors(DetailFile& file) {
    if (auto finished = file.finish(); !finished && !first_detail_error) first_detail_error = finished.error();
  }

  std::optional<std::size_t> index_of(std::uint32_t id) const {
    const auto found = std::lower_bound(registered_ids.begin(), registered_ids.end(), id);
    if (found == registered_ids.end() || *found != id) return std::nullopt;
    return static_cast<std::size_t>(found - registered_ids.begin());
  }
};

std::expected<ExportLedger, std::string> ExportLedger::create(std::string format, std::string source_archive,
                                                              std::span<const std::uint32_t> item_ids,
                                                              std::uint64_t associated_items_not_exported,
                                                              const std::filesystem::path& destination,
                                                              const std::optional<FileIdentity>& keep_away_from) {
  std::vector<std::uint32_t> ids(item_ids.begin(), item_ids.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

  DetailFiles paths{destination / "items.jsonl", destination / "attachments.jsonl", destination / "notices.jsonl"};
  // A link, a device or a folder in the place of a detail file is refused before anything is
  // written: the run would otherwise end unable to put its files where the report says.
  for (const std::filesystem::path* path : {&paths.items, &paths.attachments, &paths.notices}) {
    if (auto replaceable = check_replaceable(*path, keep_away_from); !replaceable)
      return std::unexpected(replaceable.error());
  }
  auto items_file = DetailFile::create(paths.items, keep_away_from);
  if (!items_file) return std::unexpected(items_file.error());
  auto attachments_file = DetailFile::create(paths.attachments, keep_away_from);
  if (!attachments_file) return std::unexpected(attachments_file.error());
  auto notices_file = DetailFile::create(paths.notices, keep_away_from);
  if (!notices_file) return std::unexpected(notices_file.error());

  auto state = std::unique_ptr<State>(new State{
      .format = std::move(format),
      .source_archive = std::move(source_archive),
      .registered_ids = std::move(ids),
      .has_outcome = {},
      .attachment_records = {},
      .warnings = {},
      .failures = {},
      .paths = std::move(paths),
      .items_file = std::move(*items_file),
      .attachments_file = std::move(*attachments_file),
      .notices_file = std::move(*notices_file),
      .first_detail_error = std::nullopt,
      .warnings_by_code = {},
      .failures_by_code = {},
      .attachments = {},
      .body_origins = {},
      .associated_items_not_exported = associated_items_not_exported,
      .line = {},
  });
  state->has_outcome.assign(state->registered_ids.size(), 0);
  return ExportLedger(std::move(state));
}

ExportLedger::ExportLedger(std::unique_ptr<State> state) : state_(std::move(state)) {}
ExportLedger::ExportLedger(ExportLedger&&) noexcept = default;
ExportLedger& ExportLedger::operator=(ExportLedger&&) noexcept = default;
ExportLedger::~ExportLedger() = default;

std::expected<void, std::string> ExportLedger::record_item(std::uint32_t id, ItemOutcome outcome) {
  const auto index = state_->index_of(id);
  if (!index) return std::unexpected(fmt::format("item 0x{:X} was not registered", id));
  if (state_->has_outcome[*index] != 0) return std::unexpected(fmt::format("item 0x{:X} was given two outcomes", id));
  state_->has_outcome[*index] = 1;

  if (std::holds_alternative<ItemOutcome::Exported>(outcome.value)) {
    ++state_->exported_items;
  } else if (const auto* failed = std::get_if<ItemOutcome::Failed>(&outcome.value)) {
    ++state_->failed_items;
    notice(NoticeKind::Failure, Notice{id, std::string(notice_code::ITEM_FAILED), failed->error});
  } else {
    ++state_->skipped_items;
  }
  append_item_line(state_->line, id, outcome);
  state_->write_line(state_->items_file);
  return {};
}

bool ExportLedger::has_outcome(std::uint32_t id) const {
  const auto index = state_->index_of(id);
  return index && state_->has_outcome[*index] != 0;
}

void ExportLedger::record_attachment(AttachmentRecord record) {
  AttachmentTotals& totals = state_->attachments;
  ++totals.total;
  const auto record_notice = [&](NoticeKind kind, std::string_view code) {
    std::string detail = name_debug_form(record.name);
    detail.push_back(' ');
    if (record.detail) detail += *record.detail;
    notice(kind, Notice{record.item, std::string(code), std::move(detail)});
  };
  switch (record.outcome) {
    case AttachmentOutcome::Exact:
      ++totals.exact;
      break;
    case AttachmentOutcome::Converted:
      ++totals.converted;
      break;
    case AttachmentOutcome::PreservedRaw:
      ++totals.preserved_raw;
      record_notice(NoticeKind::Warning, notice_code::ATTACHMENT_PRESERVED_RAW);
      break;
    case AttachmentOutcome::Unsupported:
      ++totals.unsupported;
      record_notice(NoticeKind::Warning, notice_code::ATTACHMENT_UNSUPPORTED);
      break;
    case AttachmentOutcome::Failed:
      ++totals.failed;
      record_notice(NoticeKind::Failure, notice_code::ATTACHMENT_FAILED);
      break;
  }
  append_attachment_line(state_->line, record);
  state_->write_line(state_->attachments_file);
  keep_bounded(state_->attachment_records, std::move(record));
}

void ExportLedger::notice(NoticeKind kind, Notice notice) {
  const bool failure = kind == NoticeKind::Failure;
  count_under(failure ? state_->failures_by_code : state_->warnings_by_code, notice.code);
  append_notice_line(state_->line, kind, notice);
  state_->write_line(state_->notices_file);
  keep_bounded(failure ? state_->failures : state_->warnings, std::move(notice));
}

void ExportLedger::count_body_origin(std::string_view body_origin) { count_under(state_->body_origins, body_origin); }

void ExportLedger::add_conversion() { ++state_->conversions; }

void ExportLedger::add_source_problem() { ++state_->source_problems; }

void ExportLedger::mark_cancelled() { state_->cancelled = true; }

std::uint64_t ExportLedger::attachment_total() const { return state_->attachments.total; }

ExportReport ExportLedger::finish() && {
  State& state = *state_;

  const bool cancelled = state.cancelled;
  for (std::size_t index = 0; index < state.registered_ids.size(); ++index) {
    if (state.has_outcome[index] != 0) continue;
    ItemOutcome outcome = cancelled ? ItemOutcome{ItemOutcome::Skipped{CANCELLED_BEFORE_ITEM}}
                                    : ItemOutcome{ItemOutcome::Failed{NOT_ACCOUNTED_FOR}};
    // Registered and still without outcome: this cannot fail.
    static_cast<void>(record_item(state.registered_ids[index], std::move(outcome)));
  }

  // The buffers are written out before the first error is taken: with 8 KiB buffers most
  // lines of a small run reach the disk only here, and a failure at this point must not leave
  // a report that calls incomplete detail files complete.
  state.flush_noting_errors(state.items_file);
  state.flush_noting_errors(state.attachments_file);
  state.flush_noting_errors(state.notices_file);
  state.finish_noting_errors(state.items_file);
  state.finish_noting_errors(state.attachments_file);
  const auto report_detail_error = [&] {
    if (auto error = std::exchange(state.first_detail_error, std::nullopt)) {
      notice(NoticeKind::Failure, Notice{std::nullopt, std::string(notice_code::REPORT_WRITE),
                                         fmt::format("detail files incomplete: {}", *error)});
    }
  };
  report_detail_error();
  // notices.jsonl lands last, holding the failure above. When it cannot land itself, only the
  // report can tell (a finished detail file takes no more lines), and one failure is enough.
  state.finish_noting_errors(state.notices_file);
  if (state.failures_by_code.contains(notice_code::REPORT_WRITE)) state.first_detail_error.reset();
  report_detail_error();

  ExportReport report;
  report.warnings_total = sum_of(state.warnings_by_code);
  report.failures_total = sum_of(state.failures_by_code);
  const AttachmentTotals& totals = state.attachments;
  if (totals.failed != 0 || state.failed_items != 0 || totals.unsupported != 0 || state.source_problems != 0) {
    report.status = ExportStatus::Incomplete;
  } else if (state.failures_by_code.contains(notice_code::REPORT_WRITE)) {
    report.status = ExportStatus::Incomplete;
  } else if (cancelled) {
    report.status = ExportStatus::Cancelled;
  } else if (report.warnings_total != 0) {
    report.status = ExportStatus::CompleteWithWarnings;
  } else if (totals.converted != 0 || state.conversions != 0) {
    report.status = ExportStatus::CompleteWithConversions;
  } else {
    report.status = ExportStatus::Complete;
  }

  report.cancelled = cancelled;
  report.format = std::move(state.format);
  report.source_archive = std::move(state.source_archive);
  report.source_items = state.registered_ids.size();
  report.exported_items = state.exported_items;
  report.failed_items = state.failed_items;
  report.skipped_items = state.skipped_items;
  report.associated_items_not_exported = state.associated_items_not_exported;
  report.attachments = state.attachments;
  report.body_origins = std::move(state.body_origins);
  report.conversions = state.conversions;
  report.warnings_by_code = std::move(state.warnings_by_code);
  report.failures_by_code = std::move(state.failures_by_code);
  report.source_problems = state.source_problems;
  report.warnings = std::move(state.warnings);
  report.failures = std::move(state.failures);
  report.attachment_records = std::move(state.attachment_records);
  report.detail_files = std::move(state.paths);
  state_.reset();
  return report;
}

}  // namespace archive
