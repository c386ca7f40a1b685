// start_indexer.cpp - the two ways an indexer handle is made: started over a store, or failed
// from the start.
#include <fmt/format.h>

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "index_worker.hpp"
#include "indexer_state.hpp"
#include "search/indexer.hpp"
#include "search/no_search_store.hpp"

namespace service {
namespace {

// A failure of the start itself. The listener is told while the status lock is held: this
// happens before any thread exists, so no report competes, and the listener never asks this
// handle for its status.
void set_index_failed(IndexStatusCell& cell, const IndexProgressListener& listener, std::string message) {
  const std::lock_guard lock(cell.mutex);
  cell.status.state = IndexState::Failed;
  cell.status.error = std::move(message);
  tell_listener(listener, cell.status);
}

// The store's writer; an exception from the store counts as its error text.
std::expected<std::unique_ptr<IndexWriter>, std::string> create_writer(IndexStore& store) {
  try {
    return store.create_writer();
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace

IndexerHandle start_indexer(std::shared_ptr<IndexStore> store, std::shared_ptr<SharedSource> source,
                            std::shared_ptr<const FolderIndex> folders, std::vector<std::uint32_t> items,
                            IndexProgressListener listener, IndexerPace pace) {
  auto cell = std::make_shared<IndexStatusCell>(IndexStatus{.state = IndexState::Indexing, .total = items.size()});
  IndexerHandle handle(std::make_unique<IndexerHandle::State>(store, cell, false));
  auto writer = create_writer(*store);
  if (!writer) {
    set_index_failed(*cell, listener, fmt::format("the search index could not be created: {}", writer.error()));
    return handle;
  }
  IndexWorkerInput input{.writer = std::move(*writer),
                         .source = std::move(source),
                         .folders = std::move(folders),
                         .items = std::move(items),
                         .cancel = handle.state_->cancel,
                         .cell = cell,
                         .listener = listener,
                         .flush_interval = pace.flush_interval};
  try {
    handle.state_->thread = std::thread(indexer_thread_main, std::move(input));
  } catch (const std::system_error& error) {
    // The start data, the writer with it, is already gone.
    set_index_failed(*cell, listener, fmt::format("the indexer could not start: {}", error.code().message()));
  } catch (const std::exception& error) {
    set_index_failed(*cell, listener, fmt::format("the indexer could not start: {}", error.what()));
  }
  return handle;
}

IndexerHandle failed_indexer(std::string message, std::uint64_t total, IndexProgressListener listener) {
  IndexStatus failed{.state = IndexState::Failed, .total = total, .error = std::move(message)};
  tell_listener(listener, failed);
  auto cell = std::make_shared<IndexStatusCell>(std::move(failed));
  return IndexerHandle(std::make_unique<IndexerHandle::State>(std::make_shared<NoSearchStore>(), cell, true));
}

}  // namespace service
