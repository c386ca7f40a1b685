// indexer_handle.cpp - status, cancel, search and shutdown of an indexer handle.
#include "search/indexer.hpp"

#include "indexer_state.hpp"

namespace service {

IndexerHandle::IndexerHandle(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
IndexerHandle::IndexerHandle(IndexerHandle&&) noexcept = default;
// The old state's destructor shuts it down.
IndexerHandle& IndexerHandle::operator=(IndexerHandle&&) noexcept = default;
IndexerHandle::~IndexerHandle() = default;

IndexStatus IndexerHandle::status() const { return state_->cell->snapshot(); }

void IndexerHandle::raise_cancel() noexcept { state_->cancel->exchange(true); }

void IndexerHandle::cancel_for_close(const IndexProgressListener& listener) {
  state_->cancel->store(true);
  // Held until the listener has heard the cancel, so a report the thread is making at the same
  // moment reaches the listener either before it or not at all.
  const std::lock_guard announcing(state_->cell->announce_mutex);
  IndexStatus cancelled;
  {
    const std::lock_guard lock(state_->cell->mutex);
    if (state_->cell->status.state != IndexState::Indexing) return;
    state_->cell->status.state = IndexState::Cancelled;
    cancelled = state_->cell->status;
  }
  tell_listener(listener, cancelled);
}

bool IndexerHandle::cancel_raised() const noexcept { return state_->cancel->load(); }

std::expected<IndexPage, std::string> IndexerHandle::search(const ParsedQuery& query, std::uint64_t offset,
                                                            std::uint64_t limit) {
  // The status lock is released before the searcher lock is taken: the two are never held
  // together.
  if (auto error = status().error) return std::unexpected(std::move(*error));
  const std::lock_guard lock(state_->searcher_mutex);
  if (!state_->searcher) {
    auto opened = state_->store->open_searcher();
    if (!opened) return std::unexpected(std::move(opened.error()));
    state_->searcher = std::move(*opened);
  }
  return state_->searcher->search(query, offset, limit);
}

void IndexerHandle::shutdown() noexcept {
  if (state_) state_->shutdown();
}

void IndexerHandle::State::shutdown() noexcept {
  cancel->exchange(true);
  if (thread.joinable()) {
    // A handle released on its own thread (a listener holding the last reference) cannot wait
    // for itself; the thread then ends on its own after its next cancel check.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
  {
    const std::lock_guard lock(searcher_mutex);
    searcher.reset();
  }
  store->remove();
}

}  // namespace service
