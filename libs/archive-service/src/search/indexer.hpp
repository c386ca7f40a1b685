// indexer.hpp - the background indexer of one open archive, and the handle through which the
// service reads its status, searches the index and stops it.
//
// `start_indexer` creates the index database on the caller's thread and then starts the thread
// "search-indexer", which reads every item once (giving way to foreground readers of the shared
// source), builds its document and writes the documents in batches of at most 200, at least one
// write attempt every 400 ms while items flow. Every change that matters is recorded in the
// handle's status and told to the progress listener; nothing is ever reported as an error of a
// call: failures live in the status, and every search refuses with the status's error text.
//
//   service::IndexerHandle index = service::start_indexer(store, shared, folders, ids, listener);
//   const service::IndexStatus now = index.status();
//   auto page = index.search(parsed, 0, 50);   // IndexPage or the error text
//   index.raise_cancel();                      // the close asks the thread to stop early
//   index.shutdown();                          // also run by the destructor
//
// State note (the status cell):
//
//   (none) --start_indexer--> indexing --create_writer fails------> failed  (listener under the lock)
//                                      --thread does not start-----> failed  (listener under the lock)
//                                      --flush, 250 ms since last--> indexing (counts updated)
//                                      --cancel seen before item---> cancelled
//                                      --a batch write fails-------> failed
//                                      --an exception escapes------> failed ("the indexer stopped: ...")
//                                      --list done, last write-----> complete (indexed == total)
//   (none) --failed_indexer-----------------------------------------> failed  (listener before the handle)
//
//   indexing --cancel_for_close (a close)------------------------> cancelled (told at once)
//
// Complete, cancelled and failed are final: the thread has ended, never ran, or (after a close)
// ends without changing the state or telling the listener again. What may be
// trusted: `indexed` counts the items up to the last successful write (the complete report
// counts every item); `attachments` counts every item read so far, written or not.
//
// Locks: the status mutex guards only the status record and is held only to copy or update it;
// the listener is called after it is released, except for the two start failures, which happen
// before any thread exists. The announce mutex is held from a change of the state to the end of
// the listener's call (the status mutex inside it), so the listener hears the changes in order. The searcher mutex is
// held from the check of the searcher slot to the end of a search, so searches of one archive run one at a time on the
// one read connection. The two are never held together. The thread takes the shared source's mutex for one item at a
// time, and only once no foreground reader is waiting for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "search/index_store.hpp"
#include "service/folders/folder_info.hpp"
#include "service/query/parsed_query.hpp"
#include "service/search/index_status.hpp"
#include "session/shared_source.hpp"

namespace service {

/// How often the indexer writes while items flow even when its batch is not full (an empty
/// write too), so that searches see new items soon. Tests that check where batches are cut
/// lengthen it, so that a slow machine cannot move a cut.
struct IndexerPace {
  std::chrono::milliseconds flush_interval{400};
};

/// service::IndexerHandle
///
/// One per open archive. Not copyable; movable (its members live behind one pointer, so a move
/// leaves the source empty: a moved-from handle may only be destroyed or assigned to).
/// Destroying or assigning over a handle runs `shutdown` first.
class IndexerHandle {
 public:
  IndexerHandle(IndexerHandle&&) noexcept;
  IndexerHandle& operator=(IndexerHandle&&) noexcept;
  IndexerHandle(const IndexerHandle&) = delete;
  IndexerHandle& operator=(const IndexerHandle&) = delete;
  ~IndexerHandle();

  /// A copy of the current status, taken under the status mutex. Any thread.
  [[nodiscard]] IndexStatus status() const;

  /// Asks the indexer thread to stop before its next item; it then records and reports the
  /// cancelled state itself. Does not wait. Any thread.
  void raise_cancel() noexcept;

  /// Raises the cancel flag and, when the index is still being built, marks it cancelled at
  /// once and tells `listener` of that status (an empty listener is skipped). The state then
  /// stays cancelled: the thread records its final counts and tells the listener nothing more,
  /// whatever it was doing at the time. Tells nothing when the index had already ended. Any
  /// thread.
  void cancel_for_close(const IndexProgressListener& listener);
  /// Whether the cancel flag is raised (by `raise_cancel`, `shutdown`, or from the start for a
  /// handle made by `failed_indexer`).
  [[nodiscard]] bool cancel_raised() const noexcept;

  /// service::IndexerHandle::search
  ///
  /// One page of the matches of `query`. Refuses with the status's error text whenever the
  /// status holds one, without touching the store. Otherwise the first search opens the read
  /// connection (a failed open is tried again by the next search) and every search runs on it
  /// under the searcher mutex; its result is returned unchanged. Any thread.
  [[nodiscard]] std::expected<IndexPage, std::string> search(const ParsedQuery& query, std::uint64_t offset,
                                                             std::uint64_t limit);

  /// service::IndexerHandle::shutdown
  ///
  /// Raises the cancel flag, waits for the thread to end, closes the cached read connection and
  /// removes the store's files. Safe to call more than once; later calls only remove the
  /// (already missing) files again. REQUIRES: no other call on this handle is running.
  void shutdown() noexcept;

  /// The members, shared in part with the indexer thread.
  struct State;

 private:
  explicit IndexerHandle(std::unique_ptr<State> state) noexcept;

  friend IndexerHandle start_indexer(std::shared_ptr<IndexStore> store, std::shared_ptr<SharedSource> source,
                                     std::shared_ptr<const FolderIndex> folders, std::vector<std::uint32_t> items,
                                     IndexProgressListener listener, IndexerPace pace);
  friend IndexerHandle failed_indexer(std::string message, std::uint64_t total, IndexProgressListener listener);

  std::unique_ptr<State> state_;
};

/// service::start_indexer
///
/// Starts indexing `items` (node ids in the source's item order) of `source` into `store`.
/// Creates the index database on the calling thread, so the caller waits for that; then starts
/// the "search-indexer" thread and returns. Never fails as a call: a store that cannot create
/// its writer gives the failed status "the search index could not be created: {}", a thread that
/// cannot start gives "the indexer could not start: {}" (the listener is told of either before
/// this returns, while the status mutex is held); no event is sent for a good start. `folders`
/// gives each item's folder path; a null or empty map gives empty paths. `listener` may be
/// empty.
[[nodiscard]] IndexerHandle start_indexer(std::shared_ptr<IndexStore> store, std::shared_ptr<SharedSource> source,
                                          std::shared_ptr<const FolderIndex> folders, std::vector<std::uint32_t> items,
                                          IndexProgressListener listener, IndexerPace pace = {});

/// service::failed_indexer
///
/// A handle that is failed from the start with `message` as its error and `total` items, with
/// no thread and a `NoSearchStore`, for an archive whose private cache could not be created.
/// The listener is told of that status once, before the handle is built; the cancel flag is
/// already raised.
[[nodiscard]] IndexerHandle failed_indexer(std::string message, std::uint64_t total, IndexProgressListener listener);

}  // namespace service
