// export_items.cpp - the EML and mbox bulk export: each item through the EML writer into its
// own file or into its folder's mbox file, with a manifest row and a ledger outcome each.
//
// A few worker threads take the work that does not depend on the items before: for EML the
// calling thread reads each item and the workers convert and write its file and force it to
// disk; for mbox (when asked for workers) the workers read and convert the items, a few at a
// time, each message held in memory. The calling thread records every item in item order,
// renaming each EML file into place or appending each mbox message to its file, at most a
// window of items behind the workers (for mbox, one that widens as far as the messages held
// meanwhile leave room; for EML, also at most 64 MiB of items read ahead). Each worker reads
// the archive through an item reader of its own, so no reads wait for each other. The output
// is the same as one item after another: each message's bytes depend only on the item and its
// position, the problems a worker's reader finds are recorded with the item they came from,
// and a cancel seen before an item leaves nothing of it behind.
#include "archive/export/export_items.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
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
#include "archive/source/item_reader.hpp"
#include "export/bounded_buffer_sink.hpp"
#include "export/descriptor_limit.hpp"
#include "export/export_run.hpp"
#include "export/held_bytes.hpp"
#include "export/mbox_files.hpp"
#include "export/mbox_window.hpp"
#include "export/reader_streamer.hpp"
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

/// Where an item's message goes in an mbox export: the mbox file of its folder, in the folder
/// of the one above, and the file's path as the manifest and the ledger give it.
struct MboxPlace {
  std::filesystem::path folder;
  std::filesystem::path file;
  std::string output;
  // The manifest fields of the item's folder and of the file, the same for all of its items.
  std::string folder_field;
  std::string output_field;
};

MboxPlace mbox_place(const ExportRun& run, const MessageRecord& item) {
  std::vector<std::string> names = item.folder_path;
  if (names.empty()) names.emplace_back(kRootMailbox);
  const std::string mailbox = std::move(names.back());
  names.pop_back();
  MboxPlace place;
  place.folder = folder_output_dir(run.destination(), names);
  place.file = place.folder / path_from_utf8(sanitize_file_name(mailbox) + ".mbox");
  place.output = run.output_path_text(place.file);
  place.folder_field = csv_field(joined_folder(item.folder_path));
  place.output_field = csv_field(place.output);
  return place;
}

/// The mbox places of the folders one thread has met so far, each worked out once; the entries
/// stay where they are.
using MboxPlaces = std::map<std::vector<std::string>, MboxPlace>;

const MboxPlace& place_in(MboxPlaces& places, const ExportRun& run, const MessageRecord& item) {
  auto known = places.find(item.folder_path);
  if (known == places.end()) known = places.emplace(item.folder_path, mbox_place(run, item)).first;
  return known->second;
}

/// One manifest row of the given fields, already quoted where they need it.
std::string manifest_row(std::initializer_list<std::string_view> fields) {
  std::size_t size = fields.size();
  for (const std::string_view field : fields) size += field.size();
  std::string row;
  row.reserve(size);
  for (const std::string_view field : fields) row.append(field).push_back(',');
  row.back() = '\n';
  return row;
}

/// The manifest row of an item whose message could not be written, with its folder's field.
std::string failed_row(const ExportRun& run, const MessageRecord& item, std::string_view folder_field) {
  return manifest_row({run.source_field(), folder_field, "", "", "", "", quoted(item.subject), "", "failed", ""});
}

std::string failed_row(const ExportRun& run, const MessageRecord& item) {
  return failed_row(run, item, csv_field(joined_folder(item.folder_path)));
}

/// The manifest row of an exported item, with the fields of its folder and its output.
std::string exported_row(const ExportRun& run, const MessageRecord& item, std::string_view folder_field,
                         std::string_view output_field, std::string_view sha256) {
  const auto time = item_time(item);
  return manifest_row({run.source_field(), folder_field, quoted(item.internet_message_id),
                       csv_field(time ? format_iso_utc(*time) : ""),
                       csv_field(item.sender ? address_or_name(*item.sender) : ""), csv_field(recipients_to(item)),
                       quoted(item.subject), output_field, "exported", sha256});
}

std::string exported_row(const ExportRun& run, const MessageRecord& item, const Written& written) {
  return exported_row(run, item, csv_field(joined_folder(item.folder_path)), csv_field(written.output), written.sha256);
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

/// One item on its way through the run: read (for mbox on a worker thread), converted (and for
/// EML written and forced to disk) on a worker thread, then committed in order.
struct Slot {
  std::size_t position = 0;
  std::uint32_t nid = 0;
  std::uint64_t seed = 0;
  std::optional<ReadResult<MessageRecord>> item;
  std::size_t read_ahead_bytes = 0;    // what the item holds, read on the exporter's thread
  std::shared_future<void> converted;  // valid once a worker has the slot's work
  // What the run's own readers found while reading the item and while converting it, for the
  // source's log in the item's turn.
  ReaderProblems read_problems;
  ReaderProblems conversion_problems;
  // mbox: the message's lines as they go into its mbox file, or too large to hold here, and
  // where they go. Once they are held whole, the worker lets the item go (freeing it on the
  // thread that made it costs a fraction of freeing it on the exporter's), and keeps here what
  // the item's turn needs of it: its manifest rows and whether it has a time.
  std::optional<BoundedBufferSink> lines;
  const MboxPlace* place = nullptr;   // in the worker's own list of places
  std::optional<std::size_t> worker;  // the worker that converted it, which frees it in the end
  bool held = false;
  bool has_time = false;
  std::string exported_row;
  std::string failed_row;
  // EML: the output file, an output that failed before any writing, or the written partial.
  std::filesystem::path file;
  std::filesystem::path partial;
  std::optional<ItemOutput> early;
  std::unique_ptr<BufferedFileSink> sink;
  std::expected<void, WriteError> synced;  // flushed, forced to disk and closed
  std::optional<EmlWriteResult> written;
};

/// A message held in memory between its conversion and its append, and all the messages held
/// at once; a message past either is converted again straight into its mbox file when its turn
/// comes.
constexpr std::size_t kMboxBufferLimit = std::size_t{1} << 20;
constexpr std::size_t kMboxHeldBytes = std::size_t{64} << 20;
/// mbox items go to a worker this many at a time: waking a thread costs about as much as
/// reading and converting a message of a few kilobytes.
constexpr std::size_t kMboxBatch = 32;
/// mbox workers read and convert, which takes a core each; one core is left to the exporter's
/// thread, which appends what they convert, except on two cores: the exporter mostly waits
/// for the workers, and two of them keep both cores busy.
constexpr std::size_t kFewestMboxWorkers = 2;
constexpr std::size_t kMostMboxWorkers = 4;
/// EML workers mostly wait for the disk to take each file, and the more files wait at once,
/// the more of them one wait serves: on a virtual disk, 64 writers took about a sixth more
/// files a second than 16, and left little of two cores unused. Also the most workers a run
/// takes when asked for more.
constexpr std::size_t kMostWorkers = 64;
/// The most bytes of EML items the exporter's thread holds read before their turn (bodies,
/// headers and attachment bytes read with them): a window of items with bodies of many
/// megabytes waits for the oldest to be committed rather than hold them all at once.
constexpr std::size_t kEmlReadAheadBytes = std::size_t{64} << 20;

/// An EML worker holds two descriptors at once, its archive reader's and its file's, and the
/// process needs its own beside them: the workers take at most a quarter of the descriptor
/// limit, so that a low limit makes fewer workers rather than files that fail to open.
constexpr std::size_t kDescriptorsPerWorker = 8;

/// mbox files kept open at once: the most the table takes, and no more than a quarter of the
/// descriptor limit, the rest left to the workers and the process.
std::size_t mbox_files_open_at_once() {
  return std::max<std::size_t>(std::min(MboxFiles::kDefaultMaxOpen, descriptor_limit() / 4), 1);
}

std::size_t worker_count(const ExportOptions& options, bool mbox) {
  const std::size_t most = std::min(kMostWorkers, descriptor_limit() / kDescriptorsPerWorker);
  if (options.worker_threads) return std::min(*options.worker_threads, most);
  if (!mbox) return most;
  const std::size_t cores = WorkerThreads::usable_cores();
  return std::min(std::clamp(cores - 1, kFewestMboxWorkers, kMostMboxWorkers), most);
}

/// A worker thread's own reader of the archive, the streamer over it, and the mbox places of
/// the folders it has seen, worked out once each.
struct WorkerReader {
  explicit WorkerReader(ItemReader opened) : reader(std::move(opened)), streamer(reader) {}
  WorkerReader(const WorkerReader&) = delete;
  WorkerReader& operator=(const WorkerReader&) = delete;
  ~WorkerReader() = default;

  ItemReader reader;
  ReaderStreamer streamer;
  MboxPlaces places;
};

/// The archive readers of a run with worker threads: one for each of them, and one with which
/// the exporter's thread reads EML items ahead of their turn. The source itself is then used
/// only for each item in its turn, so every problem found reaches its log in item order.
struct RunReaders {
  std::vector<std::unique_ptr<WorkerReader>> workers;
  std::unique_ptr<WorkerReader> ahead;
};

/// The readers for `workers` threads, and the exporter's own when it reads `ahead`; none when
/// one of them cannot be opened, and the run then goes one item after another on the
/// exporter's thread.
RunReaders open_run_readers(ArchiveSource& source, std::size_t workers, bool ahead) {
  if (workers == 0) return {};
  RunReaders readers;
  for (std::size_t i = 0; i < workers + (ahead ? 1 : 0); ++i) {
    auto reader = ItemReader::open(source);
    if (!reader) return {};
    readers.workers.push_back(std::make_unique<WorkerReader>(std::move(*reader)));
  }
  if (ahead) {
    readers.ahead = std::move(readers.workers.back());
    readers.workers.pop_back();
  }
  return readers;
}

class ItemsExport {
 public:
  ItemsExport(ArchiveSource& source, ExportRun& run, bool mbox, std::size_t workers)
      : source_(&source),
        streamer_(source),
        run_(&run),
        mbox_(mbox),
        mbox_files_(run, mbox_files_open_at_once()),
        readers_(open_run_readers(source, workers, /*ahead=*/!mbox)),
        // Without workers each item is committed before the next one starts.
        batch_size_(readers_.workers.empty() || !mbox ? 1 : kMboxBatch),
        window_(readers_.workers.empty() ? 1 : 2 * readers_.workers.size() * batch_size_),
        mbox_window_(readers_.workers.size(), batch_size_, kMboxHeldBytes),
        retired_(readers_.workers.size()),
        workers_(readers_.workers.size()) {}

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
  /// On worker `thread`: reads the item and converts it into the slot's lines.
  void read_and_convert_to_mbox_lines(Slot& slot, std::size_t thread);
  /// On worker `thread` (or on the exporter's thread when there are no workers): creates the
  /// item's partial file, converts the item into it and forces the file to disk.
  void write_eml_file(Slot& slot, std::size_t thread);
  /// Hands the mbox items started so far to a worker.
  void hand_over_batch();
  /// The most items started and not yet committed, now.
  [[nodiscard]] std::size_t window() const noexcept {
    return mbox_ && !readers_.workers.empty() ? mbox_window_.items() : window_;
  }
  /// Records the oldest pending item; false when the run was cancelled before it.
  bool commit_oldest();
  void commit(Slot& slot);
  ItemOutput eml_file_output(Slot& slot);
  ItemOutput append_to_mbox(Slot& slot);
  /// Appends a message held whole.
  ItemOutput append_held(Slot& slot);
  void record_report(std::uint32_t nid, EmlReport report);
  /// Hands a committed slot back to the worker that converted it, to be emptied there.
  void retire(std::unique_ptr<Slot> slot);
  /// On worker `thread`: empties the slots it converted that have been committed since, and
  /// hands them back.
  void free_retired(std::size_t thread);
  /// A fresh slot: one handed back emptied, or a new one.
  std::unique_ptr<Slot> take_slot();
  /// The report of an item whose output could not even be opened, gathered all the same.
  EmlReport report_only(const MessageRecord& item, std::uint64_t seed);
  /// The same for an EML item ahead of its turn, through the exporter's own reader when there
  /// is one, with the problems it finds kept in the slot.
  EmlReport report_only_ahead(Slot& slot);

  ArchiveSource* source_;  // used on the exporter's thread alone
  SourceStreamer streamer_;
  ExportRun* run_;
  bool mbox_;
  MboxFiles mbox_files_;
  MboxPlaces places_;  // for the items the exporter's thread converts itself
  std::unordered_map<std::string, std::uint32_t> eml_name_uses_;
  RunReaders readers_;
  std::size_t batch_size_;
  std::size_t window_;                                    // EML, and mbox without workers
  MboxWindow mbox_window_;                                // mbox with workers
  std::atomic<std::size_t> held_budget_{kMboxHeldBytes};  // what more the held mbox messages may take
  std::size_t read_ahead_bytes_ = 0;           // of the items the exporter's thread read and has not committed
  std::vector<Slot*> batch_;                   // mbox items started but not yet handed to a worker
  std::deque<std::unique_ptr<Slot>> pending_;  // started, not yet committed, in item order
  // Committed mbox slots, by the worker that converted them. What a slot holds was allocated on
  // that worker, and freeing it there, before the worker's next batch, keeps the exporter's
  // thread from contending for the worker's allocator arena on every free. The slot itself
  // was allocated on the exporter's thread and is too large for a thread's own cache of small
  // blocks, so freeing it on the worker would take the exporter's arena lock for each one (on
  // two cores, each worker waited for it about 200 times a second): the worker empties it and
  // hands it back, and the exporter's thread starts later items in it.
  struct Retired {
    std::mutex mutex;
    std::vector<std::unique_ptr<Slot>> slots;     // guarded by mutex: committed, to be emptied
    std::vector<std::unique_ptr<Slot>> emptying;  // the worker's alone
    std::vector<std::unique_ptr<Slot>> emptied;   // guarded by mutex: for the exporter to use again
  };
  std::vector<Retired> retired_;
  std::vector<std::unique_ptr<Slot>> spare_;  // emptied slots the exporter's thread has taken back
  WorkerThreads workers_;                     // last: its threads end before the slots and readers go
};

void ItemsExport::run() {
  const std::vector<std::uint32_t>& items = run_->items();
  for (std::size_t position = 0; position < items.size(); ++position) {
    if (run_->cancel_requested()) return;
    // Bytes read ahead belong to pending items, so there is always one to commit.
    while (pending_.size() >= window() || read_ahead_bytes_ > kEmlReadAheadBytes) {
      if (!commit_oldest()) return;
    }
    start(position, items[position]);
  }
  while (!pending_.empty()) {
    if (!commit_oldest()) return;
  }
}

void ItemsExport::start(std::size_t position, std::uint32_t nid) {
  std::unique_ptr<Slot> owned = take_slot();
  Slot& slot = *owned;
  slot.position = position;
  slot.nid = nid;
  slot.seed = (std::uint64_t{nid} << 20) | position;
  pending_.push_back(std::move(owned));
  if (mbox_ && !readers_.workers.empty()) {
    batch_.push_back(&slot);
    if (batch_.size() >= batch_size_) hand_over_batch();
    return;
  }
  if (readers_.ahead) {
    slot.item = readers_.ahead->reader.read_item(nid);
    slot.read_problems = readers_.ahead->reader.take_problems();
  } else {
    slot.item = source_->read_item(nid);
  }
  if (!*slot.item) return;
  slot.read_ahead_bytes = held_bytes(**slot.item);
  read_ahead_bytes_ += slot.read_ahead_bytes;
  if (!mbox_) start_eml_file(slot);
}

void ItemsExport::read_and_convert_to_mbox_lines(Slot& slot, std::size_t thread) {
  WorkerReader& own = *readers_.workers[thread];
  slot.worker = thread;
  slot.item = own.reader.read_item(slot.nid);
  slot.read_problems = own.reader.take_problems();
  if (!*slot.item) return;
  const MessageRecord& item = **slot.item;
  BoundedBufferSink& lines = slot.lines.emplace(kMboxBufferLimit, &held_budget_);
  std::optional<std::string_view> sender;
  if (item.sender && item.sender->address) sender = *item.sender->address;
  if (auto message = write_mbox_separator(lines, sender, item_time(item))) {
    slot.written = write_eml(item, own.streamer, slot.seed, *message);
    if (slot.written->outcome) static_cast<void>(std::move(*message).finish());
  }
  slot.conversion_problems = own.reader.take_problems();
  // What the exporter's thread would work out when the item's turn comes, worked out here.
  slot.place = &place_in(own.places, *run_, item);
  if (!slot.written || lines.overflowed()) {
    slot.lines.reset();  // converted again in its turn; what it took of the budget is free now
    return;
  }
  if (slot.written->outcome) {
    slot.exported_row =
        exported_row(*run_, item, slot.place->folder_field, slot.place->output_field, slot.written->outcome->sha256);
  }
  slot.failed_row = failed_row(*run_, item, slot.place->folder_field);
  slot.has_time = item_time(item).has_value();
  slot.held = true;
  slot.item.reset();
}

void ItemsExport::hand_over_batch() {
  if (batch_.empty()) return;
  std::shared_future<void> done = workers_
                                      .run([this, slots = batch_](std::size_t thread) {
                                        free_retired(thread);
                                        for (Slot* slot : slots) read_and_convert_to_mbox_lines(*slot, thread);
                                      })
                                      .share();
  for (Slot* slot : batch_) slot->converted = done;
  batch_.clear();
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
    slot.early = ItemOutput{report_only_ahead(slot), std::unexpected(std::move(made.error()))};
    return;
  }
  slot.partial = partial_path_for(slot.file);
  // The partial file's creation, the writes and the wait for the disk overlap with other
  // files'; the rename waits for the item's turn, so no file is in place before the items
  // ahead of it are recorded.
  slot.converted = workers_.run([this, &slot](std::size_t thread) { write_eml_file(slot, thread); }).share();
}

void ItemsExport::write_eml_file(Slot& slot, std::size_t thread) {
  AttachmentStreamer& streamer =
      readers_.workers.empty() ? static_cast<AttachmentStreamer&>(streamer_) : readers_.workers[thread]->streamer;
  if (auto sink = BufferedFileSink::create(slot.partial, {.keep_away_from = run_->archive_identity()}); !sink) {
    DiscardingSink discard;
    slot.early = ItemOutput{write_eml(**slot.item, streamer, slot.seed, discard).report,
                            std::unexpected(std::move(sink.error().message))};
  } else {
    slot.sink = std::move(*sink);
    slot.written = write_eml(**slot.item, streamer, slot.seed, *slot.sink);
    if (slot.written->outcome) {
      if (auto closed = run_->sync_and_close(*slot.sink); !closed) slot.synced = std::unexpected(closed.error());
    }
  }
  if (!readers_.workers.empty()) slot.conversion_problems = readers_.workers[thread]->reader.take_problems();
}

bool ItemsExport::commit_oldest() {
  // The items not yet handed over wait for a whole batch, unless the oldest is among them.
  if (!pending_.front()->converted.valid()) hand_over_batch();
  std::unique_ptr<Slot> slot = std::move(pending_.front());
  pending_.pop_front();
  if (slot->converted.valid()) slot->converted.get();
  if (run_->cancel_requested()) {
    pending_.push_front(std::move(slot));
    return false;
  }
  read_ahead_bytes_ -= slot->read_ahead_bytes;
  source_->record_problems(slot->read_problems);
  commit(*slot);
  run_->progress(slot->position + 1);
  if (mbox_ && slot->worker) {
    // A message the worker could not hold took at least what it could have held.
    if (slot->held) {
      mbox_window_.appended(slot->lines->bytes().size());
    } else if (slot->item && *slot->item) {
      mbox_window_.appended(kMboxBufferLimit);
    }
  }
  if (slot->worker) retire(std::move(slot));
  return true;
}

void ItemsExport::retire(std::unique_ptr<Slot> slot) {
  Retired& retired = retired_[*slot->worker];
  const std::lock_guard lock(retired.mutex);
  retired.slots.push_back(std::move(slot));
}

void ItemsExport::free_retired(std::size_t thread) {
  // The lists trade places rather than move out, so that no list's storage is freed on a
  // thread other than the one that allocated it.
  Retired& retired = retired_[thread];
  {
    const std::lock_guard lock(retired.mutex);
    retired.slots.swap(retired.emptying);
  }
  for (const std::unique_ptr<Slot>& slot : retired.emptying) {
    std::destroy_at(slot.get());
    std::construct_at(slot.get());
  }
  const std::lock_guard lock(retired.mutex);
  for (std::unique_ptr<Slot>& slot : retired.emptying) retired.emptied.push_back(std::move(slot));
  retired.emptying.clear();
}

std::unique_ptr<Slot> ItemsExport::take_slot() {
  // Only mbox slots come back; an EML run would only lock every worker's list for nothing.
  if (spare_.empty() && mbox_) {
    for (Retired& retired : retired_) {
      const std::lock_guard lock(retired.mutex);
      for (std::unique_ptr<Slot>& slot : retired.emptied) spare_.push_back(std::move(slot));
      retired.emptied.clear();
    }
  }
  if (spare_.empty()) return std::make_unique<Slot>();
  std::unique_ptr<Slot> slot = std::move(spare_.back());
  spare_.pop_back();
  return slot;
}

void ItemsExport::commit(Slot& slot) {
  ExportLedger& ledger = run_->ledger();
  const std::string& source_field = run_->source_field();
  const std::uint32_t nid = slot.nid;

  if (!slot.held) {
    const auto& item = *slot.item;
    if (!item) {
      static_cast<void>(ledger.record_item(nid, {ItemOutcome::Failed{"could not read item: " + item.error().text}}));
      run_->write_row(
          fmt::format("{},{},,,,,,,failed,\n", source_field, csv_field(joined_folder(source_->item_folder_path(nid)))));
      return;
    }
    slot.has_time = item_time(*item).has_value();
  }

  ItemOutput output = !mbox_ ? eml_file_output(slot) : slot.held ? append_held(slot) : append_to_mbox(slot);
  record_report(nid, std::move(output.report));
  if (mbox_ && !slot.has_time) {
    ledger.notice(NoticeKind::Warning,
                  Notice{nid, "MBOX_SEPARATOR_DATE", "item has no time; mbox separator line uses the Unix epoch"});
  }

  if (output.result) {
    // A row worked out ahead belongs to this very output: a message appended as it was held,
    // or one just converted into its mbox file.
    run_->write_row(slot.exported_row.empty() ? exported_row(*run_, **slot.item, *output.result) : slot.exported_row);
    static_cast<void>(ledger.record_item(
        nid, {ItemOutcome::Exported{std::move(output.result->output), std::move(output.result->sha256)}}));
  } else {
    run_->write_row(slot.failed_row.empty() ? failed_row(*run_, **slot.item) : slot.failed_row);
    static_cast<void>(
        ledger.record_item(nid, {ItemOutcome::Failed{"could not write output: " + output.result.error()}}));
  }
}

ItemOutput ItemsExport::eml_file_output(Slot& slot) {
  source_->record_problems(slot.conversion_problems);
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

ItemOutput ItemsExport::append_held(Slot& slot) {
  // The converted message, separator and closing line included, as it would have reached the
  // file; a message cut short by a failed conversion goes in just as far.
  source_->record_problems(slot.conversion_problems);
  // The report and the digest are copied, not moved: the slot's own go back with it to the
  // worker that made them and are freed there, since a thread freeing another's memory takes
  // that thread's allocator lock, item after item.
  const EmlWriteResult& written = *slot.written;
  auto writer = mbox_files_.writer_for(slot.place->folder, slot.place->file);
  if (!writer) return {written.report, std::unexpected(std::move(writer.error()))};
  if (auto appended = (*writer)->write_all(slot.lines->bytes()); !appended) {
    return {written.report, std::unexpected(std::move(appended.error().message))};
  }
  if (!written.outcome) return {written.report, std::unexpected(written.outcome.error().message)};
  return {written.report, Written{slot.place->output, written.outcome->sha256}};
}

ItemOutput ItemsExport::append_to_mbox(Slot& slot) {
  const MessageRecord& item = **slot.item;
  const MboxPlace& place = slot.place != nullptr ? *slot.place : place_in(places_, *run_, item);
  auto writer = mbox_files_.writer_for(place.folder, place.file);
  if (!writer) return {report_only(item, slot.seed), std::unexpected(std::move(writer.error()))};

  std::optional<std::string_view> sender;
  if (item.sender && item.sender->address) sender = *item.sender->address;
  auto lines = write_mbox_separator(**writer, sender, item_time(item));
  if (!lines) return {report_only(item, slot.seed), std::unexpected(std::move(lines.error().message))};

  EmlWriteResult written = write_eml(item, streamer_, slot.seed, *lines);
  if (!written.outcome) return {std::move(written.report), std::unexpected(written.outcome.error().message)};
  if (auto finished = std::move(*lines).finish(); !finished) {
    return {std::move(written.report), std::unexpected(std::move(finished.error().message))};
  }
  // The row as a worker works it out for a message it holds, from the folder's fields.
  slot.exported_row = exported_row(*run_, item, place.folder_field, place.output_field, written.outcome->sha256);
  return {std::move(written.report), Written{place.output, std::move(written.outcome->sha256)}};
}

EmlReport ItemsExport::report_only(const MessageRecord& item, std::uint64_t seed) {
  DiscardingSink discard;
  return write_eml(item, streamer_, seed, discard).report;
}

EmlReport ItemsExport::report_only_ahead(Slot& slot) {
  if (!readers_.ahead) return report_only(**slot.item, slot.seed);
  DiscardingSink discard;
  EmlReport report = write_eml(**slot.item, readers_.ahead->streamer, slot.seed, discard).report;
  slot.conversion_problems = readers_.ahead->reader.take_problems();
  return report;
}

void ItemsExport::discard_pending() {
  batch_.clear();  // never handed over: nothing of them runs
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
