// index_worker.cpp - the indexer thread: every item read once, documented, and written in
// batches, with progress, cancel and failures recorded in the status cell.
#include "index_worker.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "document/attachment_index.hpp"
#include "document/index_doc.hpp"
#include "read_item_for_index.hpp"

namespace service {
namespace {

using Clock = std::chrono::steady_clock;

// At most this many documents per transaction: a full batch is written when its last document
// is appended.
constexpr std::size_t kBatchSize = 200;
// At most one progress event per this interval, and only after a successful write.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

// The folder's names from the top folder down, joined with "/"; empty when the folder is unknown.
std::string folder_path_text(const FolderIndex* folders, std::uint32_t folder) {
  if (folders == nullptr) return {};
  const auto found = folders->find(folder);
  if (found == folders->end()) return {};
  return fmt::format("{}", fmt::join(found->second.path, "/"));
}

class IndexWorker {
 public:
  explicit IndexWorker(IndexWorkerInput& input) noexcept : in_(input), start_(Clock::now()) {}

  void run();
  // After an exception left `run`: the failed status with `what`, unless the status is final.
  void stop_with(std::string_view what) noexcept;

 private:
  // Reads one item and queues its document; an unreadable item is skipped silently.
  void take_item(std::uint32_t nid);
  // Writes the batch; on failure reports it and returns false.
  [[nodiscard]] bool write_batch();
  // Records the status and then tells the listener, outside the lock.
  void report(IndexState state, std::uint64_t indexed, std::optional<std::string> error = std::nullopt);

  IndexWorkerInput& in_;
  // The zero of `elapsed_ms`.
  Clock::time_point start_;
  // Items counted up to the last successful write, and taken since then.
  std::uint64_t flushed_ = 0;
  std::uint64_t pending_ = 0;
  // Attachments of every item read so far, written or not.
  std::uint64_t attachments_ = 0;
  std::vector<IndexDoc> batch_;
};

void IndexWorker::run() {
  batch_.reserve(kBatchSize);
  Clock::time_point flushed_at = start_;
  Clock::time_point reported_at = start_;
  for (const std::uint32_t nid : in_.items) {
    // The only cancel check: the final write and the complete report are not interrupted.
    // Nothing but the flag itself is ordered by it.
    if (in_.cancel->load(std::memory_order_relaxed)) {
      report(IndexState::Cancelled, flushed_);
      return;
    }
    take_item(nid);
    ++pending_;
    // While items flow, a write is attempted at least every flush interval (an empty one too),
    // so searches see new items soon. Tested after every item, unreadable ones too, so a run of
    // them still writes (nothing).
    if (batch_.size() < kBatchSize && Clock::now() - flushed_at < in_.flush_interval) continue;
    if (!write_batch()) return;
    flushed_at = Clock::now();
    flushed_ += pending_;
    pending_ = 0;
    if (flushed_at - reported_at >= kProgressInterval) {
      report(IndexState::Indexing, flushed_);
      reported_at = Clock::now();
    }
  }
  if (!write_batch()) return;
  // Without what the finish adds, searches find the same matches, only more slowly; a close
  // that comes meanwhile stops it rather than waiting for it.
  (void)in_.writer->finish(*in_.cancel);
  report(IndexState::Complete, flushed_ + pending_);
}

void IndexWorker::take_item(std::uint32_t nid) {
  const ItemForIndex read = read_item_for_index(*in_.source, nid);
  if (!read.item) return;
  attachments_ += count_attachments(*read.item);
  const std::string path = folder_path_text(in_.folders.get(), read.folder);
  try {
    batch_.push_back(build_index_doc(*read.item, read.folder, path));
  } catch (...) {
    // A document that cannot be built costs only this item; its attachments stay counted.
  }
}

bool IndexWorker::write_batch() {
  auto written = in_.writer->write_batch(batch_);
  if (!written) {
    report(IndexState::Failed, flushed_, fmt::format("search index write failed: {}", written.error()));
    return false;
  }
  batch_.clear();
  return true;
}

void IndexWorker::report(IndexState state, std::uint64_t indexed, std::optional<std::string> error) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
  const std::lock_guard announcing(in_.cell->announce_mutex);
  IndexStatus snapshot;
  bool ended_already = false;
  {
    const std::lock_guard lock(in_.cell->mutex);
    IndexStatus& status = in_.cell->status;
    // A close that found the index still being built has marked it cancelled and told the page
    // so. That state stays, whatever the thread was doing then (a write after which progress
    // was due, the final write): the thread records its counts, and the page hears no more.
    ended_already = is_final_index_state(status.state);
    if (!ended_already) {
      status.state = state;
      status.error = std::move(error);
    }
    status.indexed = indexed;
    status.total = in_.items.size();
    status.attachments = attachments_;
    status.elapsed_ms = static_cast<std::uint64_t>(elapsed.count());
    snapshot = status;
  }
  if (!ended_already) tell_listener(in_.listener, snapshot);
}

void IndexWorker::stop_with(std::string_view what) noexcept {
  try {
    // Only this thread changes the cell once it runs, so the state read here stays true.
    if (in_.cell->snapshot().state != IndexState::Indexing) return;
    report(IndexState::Failed, flushed_, fmt::format("the indexer stopped: {}", what));
  } catch (...) {
    // Out of memory even for the report: the status keeps its last value.
  }
}

}  // namespace

void indexer_thread_main(IndexWorkerInput input) noexcept {
  // 14 characters: the system keeps at most 15.
  pthread_setname_np(pthread_self(), "search-indexer");
  IndexWorker worker(input);
  // A thread that lets an exception escape ends the whole program.
  try {
    worker.run();
  } catch (const std::exception& error) {
    worker.stop_with(error.what());
  } catch (...) {
    worker.stop_with("unknown error");
  }
}

}  // namespace service
