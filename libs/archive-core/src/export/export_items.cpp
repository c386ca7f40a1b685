// export_items.cpp - the EML and mbox bulk export: each item through the EML writer into its
// own file or into its folder's mbox file, with a manifest row and a ledger outcome each.
//
// For EML the calling thread reads the items and records them, both in item order, while a
// few worker threads convert and write each file and force it to disk, at most a small window
// of items ahead of the last one recorded. The output is the same as one item after another:
// each message's bytes depend only on the item and its position, files are renamed into place
// in order, and a cancel seen before an item leaves nothing of it behind. mbox runs on the
// calling thread alone.
#include "archive/export/export_items.hpp"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "archive/export/csv_field.hpp"
#include "archive/export/eml/source_streamer.hpp"
#include "archive/export/eml/write_eml.hpp"
#include "archive/export/file_names.hpp"
#include "archive/export/mbox_separator.hpp"
#include "archive/export/partial_file.hpp"
#include "archive/io/discarding_sink.hpp"
#include "archive/mime/item_time.hpp"
#include "export/export_run.hpp"
#include "export/locked_streamer.hpp"
#include "export/mbox_files.hpp"
#include "export/worker_threads.hpp"
#include "io/output_descriptor.hpp"

namespace archive {

namespace {

constexpr std::string_view kManifestHeader =
    "source_archive,folder,message_id,date,from,to,subject,output_path,status,sha256\n";
constexpr std::size_t kEmlNameCharacters = 80;
constexpr std::string_view kNoSubject = "(no subject)";
constexpr std::string_view kRootMailbox = "(root)";

/// Where one item's message went, or why it did not.
struct Written {
  std::string output;  // the output path text
  std::string sha256;  // of the message as the EML writer produced it
};
struct ItemOutput {
  EmlReport report;
  std::expected<Written, std::string> result;
};

std::optional<std::int64_t> item_time(const MessageRecord& item) {
  if (item.submit_time) return static_cast<std::int64_t>(*item.submit_time);
  if (item.delivery_time) return static_cast<std::int64_t>(*item.delivery_time);
  return std::nullopt;
}

std::string address_or_name(const Address& address) {
  if (address.address) return *address.address;
  if (address.name) return *address.name;
  return {};
}

std::string recipients_to(const MessageRecord& item) {
  std::string joined;
  bool first = true;
  for (const Recipient& recipient : item.recipients) {
    if (recipient.recipient_type.kind != RecipientType::Kind::To) continue;
    if (!first) joined += "; ";
    first = false;
    joined += address_or_name(recipient.mailbox);
  }
  return joined;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

/// One item on its way through the run: read in order, converted (and for EML written and
/// forced to disk) on a worker thread, then committed in order.
struct Slot {
  std::size_t position = 0;
  std::uint32_t nid = 0;
  std::uint64_t seed = 0;
  std::optional<ReadResult<MessageRecord>> item;
  std::shared_future<void> converted;  // valid once a worker has the slot's conversion
  // EML: the output file, an output that failed before any writing, or the written partial.
  std::filesystem::path file;
  std::filesystem::path partial;
  std::optional<ItemOutput> early;
  std::unique_ptr<BufferedFileSink> sink;
  std::expected<void, WriteError> synced;  // flushed, forced to disk and closed
  std::optional<EmlWriteResult> written;
};

constexpr std::size_t kMostWorkers = 4;

/// mbox runs on the exporter's thread alone: reading the items costs about as much as
/// converting them, and the reads cannot be shared out, so handing the conversions to other
/// threads gained nothing.
std::size_t worker_count(const ExportOptions& options, bool mbox) {
  if (mbox) return 0;
  if (options.worker_threads) return std::min(*options.worker_threads, kMostWorkers);
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, kMostWorkers);
}

class ItemsExport {
 public:
  ItemsExport(ArchiveSource& source, ExportRun& run, bool mbox, std::size_t workers)
      : source_(&source),
        streamer_(source),
        locked_streamer_(streamer_, source_lock_),
        run_(&run),
        mbox_(mbox),
        mbox_files_(run),
        // Without workers each item is committed before the next one starts.
        window_(workers == 0 ? 1 : 2 * workers),
        workers_(workers) {}

  ItemsExport(const ItemsExport&) = delete;
  ItemsExport& operator=(const ItemsExport&) = delete;
  ~ItemsExport() { discard_pending(); }

  /// Every item of the run in order, until the run's cancel flag is seen before an item is
  /// started or committed.
  void run();
  /// Waits for the conversions of items a cancel left uncommitted and removes their partial
  /// files.
  void discard_pending();
  [[nodiscard]] std::expected<void, std::string> close_mbox_files() { return mbox_files_.close_all(); }

 private:
  void start(std::size_t position, std::uint32_t nid);
  void start_eml_file(Slot& slot);
  /// Records the oldest pending item; false when the run was cancelled before it.
  bool commit_oldest();
  void commit(Slot& slot);
  ItemOutput eml_file_output(Slot& slot);
  ItemOutput append_to_mbox(const MessageRecord& item, Slot& slot);
  void record_report(std::uint32_t nid, EmlReport report);
  /// The report of an item whose output could not even be opened, gathered all the same.
  EmlReport report_only(const MessageRecord& item, std::uint64_t seed);

  ArchiveSource* source_;
  std::mutex source_lock_;  // every source call while workers may be streaming from it
  SourceStreamer streamer_;
  LockedStreamer locked_streamer_;
  ExportRun* run_;
  bool mbox_;
  MboxFiles mbox_files_;
  std::unordered_map<std::string, std::uint32_t> eml_name_uses_;
  std::size_t window_;
  std::deque<std::unique_ptr<Slot>> pending_;  // started, not yet committed, in item order
  WorkerThreads workers_;                      // last: its threads end before the slots go
};

void ItemsExport::run() {
  const std::vector<std::uint32_t>& items = run_->items();
  for (std::size_t position = 0; position < items.size(); ++position) {
    if (run_->cancel_requested()) return;
    while (pending_.size() >= window_) {
      if (!commit_oldest()) return;
    }
    start(position, items[position]);
  }
  while (!pending_.empty()) {
    if (!commit_oldest()) return;
  }
}

void ItemsExport::start(std::size_t position, std::uint32_t nid) {
  auto owned = std::make_unique<Slot>();
  Slot& slot = *owned;
  slot.position = position;
  slot.nid = nid;
  slot.seed = (std::uint64_t{nid} << 20) | position;
  {
    const std::lock_guard lock(source_lock_);
    slot.item = source_->read_item(nid);
  }
  pending_.push_back(std::move(owned));
  if (!*slot.item) return;

  if (!mbox_) start_eml_file(slot);
}

void ItemsExport::start_eml_file(Slot& slot) {
  const MessageRecord& item = **slot.item;
  const std::filesystem::path folder = folder_output_dir(run_->destination(), item.folder_path);
  const std::string subject = sanitize_file_name(item.subject ? std::string_view(*item.subject) : kNoSubject);
  const std::string base = fmt::format("{:06}-{}", slot.position + 1, first_characters(subject, kEmlNameCharacters));
  const std::uint32_t uses = ++eml_name_uses_[(folder / path_from_utf8(base)).native()];
  const std::string name = uses == 1 ? base + ".eml" : fmt::format("{}-{}.eml", base, uses);
  slot.file = folder / path_from_utf8(name);

  if (auto made = run_->make_folder(folder); !made) {
    slot.early = ItemOutput{report_only(item, slot.seed), std::unexpected(std::move(made.error()))};
    return;
  }
  slot.partial = partial_path_for(slot.file);
  auto sink = BufferedFileSink::create(slot.partial, {.keep_away_from = run_->archive_identity()});
  if (!sink) {
    slot.early = ItemOutput{report_only(item, slot.seed), std::unexpected(std::move(sink.error().message))};
    return;
  }
  slot.sink = std::move(*sink);
  // The writes and the wait for the disk overlap with other files'; the rename waits for the
  // item's turn, so no file is in place before the items ahead of it are recorded.
  slot.converted = workers_
                       .run([this, &slot] {
                         slot.written = write_eml(**slot.item, locked_streamer_, slot.seed, *slot.sink);
                         if (slot.written->outcome) {
                           if (auto closed = run_->sync_and_close(*slot.sink); !closed)
                             slot.synced = std::unexpected(closed.error());
                         }
                       })
                       .share();
}

bool ItemsExport::commit_oldest() {
  std::unique_ptr<Slot> slot = std::move(pending_.front());
  pending_.pop_front();
  if (slot->converted.valid()) slot->converted.get();
  if (run_->cancel_requested()) {
    pending_.push_front(std::move(slot));
    return false;
  }
  commit(*slot);
  run_->progress(slot->position + 1);
  return true;
}

void ItemsExport::commit(Slot& slot) {
  ExportLedger& ledger = run_->ledger();
  const std::string& source_field = run_->source_field();
  const std::uint32_t nid = slot.nid;

  auto& item = *slot.item;
  if (!item) {
    static_cast<void>(ledger.record_item(nid, {ItemOutcome::Failed{"could not read item: " + item.error().text}}));
    std::vector<std::string> folder_path;
    {
      const std::lock_guard lock(source_lock_);
      folder_path = source_->item_folder_path(nid);
    }
    run_->write_row(fmt::format("{},{},,,,,,,failed,\n", source_field, csv_field(joined_folder(folder_path))));
    return;
  }

  ItemOutput output = mbox_ ? append_to_mbox(*item, slot) : eml_file_output(slot);
  record_report(nid, std::move(output.report));
  if (mbox_ && !item_time(*item)) {
    ledger.notice(NoticeKind::Warning,
                  Notice{nid, "MBOX_SEPARATOR_DATE", "item has no time; mbox separator line uses the Unix epoch"});
  }

  const std::string folder_field = csv_field(joined_folder(item->folder_path));
  if (output.result) {
    const auto time = item_time(*item);
    run_->write_row(fmt::format("{},{},{},{},{},{},{},{},exported,{}\n", source_field, folder_field,
                                quoted(item->internet_message_id), csv_field(time ? format_iso_utc(*time) : ""),
                                csv_field(item->sender ? address_or_name(*item->sender) : ""),
                                csv_field(recipients_to(*item)), quoted(item->subject),
                                csv_field(output.result->output), output.result->sha256));
    static_cast<void>(ledger.record_item(
        nid, {ItemOutcome::Exported{std::move(output.result->output), std::move(output.result->sha256)}}));
  } else {
    run_->write_row(fmt::format("{},{},,,,,{},,failed,\n", source_field, folder_field, quoted(item->subject)));
    static_cast<void>(
        ledger.record_item(nid, {ItemOutcome::Failed{"could not write output: " + output.result.error()}}));
  }
}

ItemOutput ItemsExport::eml_file_output(Slot& slot) {
  if (slot.early) return std::move(*slot.early);
  EmlWriteResult& written = *slot.written;
  std::expected<void, std::string> landed;
  if (!written.outcome) {
    landed = std::unexpected(written.outcome.error().message);
  } else if (!slot.synced) {
    landed = std::unexpected(std::move(slot.synced.error().message));
  } else {
    landed = rename_into_place(slot.partial, slot.file, run_->archive_identity());
  }
  if (!landed) {
    static_cast<void>(slot.sink->close());
    remove_quietly(slot.partial);
    return {std::move(written.report), std::unexpected(std::move(landed.error()))};
  }
  return {std::move(written.report), Written{run_->output_path_text(slot.file), std::move(written.outcome->sha256)}};
}

ItemOutput ItemsExport::append_to_mbox(const MessageRecord& item, Slot& slot) {
  std::vector<std::string> names = item.folder_path;
  if (names.empty()) names.emplace_back(kRootMailbox);
  const std::string mailbox = std::move(names.back());
  names.pop_back();
  const std::filesystem::path folder = folder_output_dir(run_->destination(), names);
  const std::filesystem::path file = folder / path_from_utf8(sanitize_file_name(mailbox) + ".mbox");

  auto writer = mbox_files_.writer_for(folder, file);
  if (!writer) return {report_only(item, slot.seed), std::unexpected(std::move(writer.error()))};

  std::optional<std::string_view> sender;
  if (item.sender && item.sender->address) sender = *item.sender->address;
  auto lines = write_mbox_separator(**writer, sender, item_time(item));
  if (!lines) return {report_only(item, slot.seed), std::unexpected(std::move(lines.error().message))};

  EmlWriteResult written = write_eml(item, locked_streamer_, slot.seed, *lines);
  if (!written.outcome) return {std::move(written.report), std::unexpected(written.outcome.error().message)};
  if (auto finished = std::move(*lines).finish(); !finished) {
    return {std::move(written.report), std::unexpected(std::move(finished.error().message))};
  }
  return {std::move(written.report), Written{run_->output_path_text(file), std::move(written.outcome->sha256)}};
}

EmlReport ItemsExport::report_only(const MessageRecord& item, std::uint64_t seed) {
  DiscardingSink discard;
  return write_eml(item, locked_streamer_, seed, discard).report;
}

void ItemsExport::discard_pending() {
  for (std::unique_ptr<Slot>& slot : pending_) {
    if (slot->converted.valid()) slot->converted.wait();
    if (slot->sink) {
      static_cast<void>(slot->sink->close());
      remove_quietly(slot->partial);
    }
  }
  pending_.clear();
}

void ItemsExport::record_report(std::uint32_t nid, EmlReport report) {
  ExportLedger& ledger = run_->ledger();
  for (AttachmentRecord& record : report.attachments) ledger.record_attachment(std::move(record));
  for (EmlNotice& notice : report.notices) {
    ledger.notice(NoticeKind::Warning, Notice{nid, std::string(to_string(notice.code)), std::move(notice.detail)});
  }
  if (!report.notes.empty()) ledger.add_conversion();
  ledger.count_body_origin(report.body_origin);
}

}  // namespace

std::expected<ExportReport, std::string> export_items(ArchiveSource& source, const std::filesystem::path& destination,
                                                      bool mbox, const ExportOptions& options) {
  auto run = ExportRun::open(source, destination, mbox ? "mbox" : "eml", kManifestHeader, options);
  if (!run) return std::unexpected(std::move(run.error()));

  ItemsExport items(source, *run, mbox, worker_count(options, mbox));
  items.run();
  items.discard_pending();

  if (auto closed = run->close_manifest(); !closed) return std::unexpected(std::move(closed.error()));
  if (auto closed = items.close_mbox_files(); !closed) return std::unexpected(std::move(closed.error()));
  return std::move(*run).finish();
}

}  // namespace archive
