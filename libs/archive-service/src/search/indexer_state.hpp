// indexer_state.hpp - the members of an indexer handle: the store, the cancel flag and the
// status cell it shares with the thread, the thread itself and the searcher slot.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "index_status_cell.hpp"
#include "search/indexer.hpp"

namespace service {

struct IndexerHandle::State {
  State(std::shared_ptr<IndexStore> index_store, std::shared_ptr<IndexStatusCell> status_cell, bool cancelled)
      : store(std::move(index_store)),
        cancel(std::make_shared<std::atomic<bool>>(cancelled)),
        cell(std::move(status_cell)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  /// Runs `shutdown`, so that no thread outlives the handle.
  ~State() { shutdown(); }

  void shutdown() noexcept;

  std::shared_ptr<IndexStore> store;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<IndexStatusCell> cell;
  /// Not joinable when the thread never started or has been joined.
  std::thread thread;
  /// The searcher slot: the read connection, opened by the first search that succeeds.
  std::mutex searcher_mutex;
  std::unique_ptr<IndexSearcher> searcher;
};

}  // namespace service
