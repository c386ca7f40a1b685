// index_worker.hpp - the body of the "search-indexer" thread: what it is handed, and the loop
// that reads, documents and writes every item once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "index_status_cell.hpp"
#include "search/index_store.hpp"
#include "service/folders/folder_info.hpp"
#include "session/shared_source.hpp"

namespace service {

/// Everything the thread owns for its run; moved into it by `start_indexer`.
struct IndexWorkerInput {
  /// Sole owner: destroying it closes the write connection.
  std::unique_ptr<IndexWriter> writer;
  std::shared_ptr<SharedSource> source;
  /// May be null: every folder path is then empty.
  std::shared_ptr<const FolderIndex> folders;
  std::vector<std::uint32_t> items;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<IndexStatusCell> cell;
  IndexProgressListener listener;
  /// A write is attempted at least this often while items flow.
  std::chrono::milliseconds flush_interval{400};
};

/// The thread's entry: names the thread "search-indexer" and runs the loop. Nothing escapes it:
/// an exception that leaves the loop becomes the failed status "the indexer stopped: {}", unless
/// the status is already final. Every shared reference and the writer are released on return.
void indexer_thread_main(IndexWorkerInput input) noexcept;

}  // namespace service
