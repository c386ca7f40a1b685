// shared_source.hpp - the archive source of one open archive, shared by the foreground calls
// and the indexer thread.
//
// Every read of the PST file happens under `mutex`. A foreground reader announces itself in
// `foreground_waiters` before it waits for the mutex, so the indexer, which looks at the count
// before each item, lets it in between two items instead of after the whole run.
//
//   service::ForegroundAccess access(*shared);   // waiter up, lock, waiter down
//   auto record = access.source().read_item(nid);
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "archive/source/archive_source.hpp"

namespace service {

struct SharedSource {
  explicit SharedSource(archive::ArchiveSource opened) : source(std::move(opened)) {}

  std::mutex mutex;
  archive::ArchiveSource source;
  std::atomic<std::uint64_t> foreground_waiters{0};
};

/// A foreground reader's hold on the shared source, for as long as it lives.
class ForegroundAccess {
 public:
  explicit ForegroundAccess(SharedSource& shared) : shared_(shared) {
    shared_.foreground_waiters.fetch_add(1);
    lock_ = std::unique_lock(shared_.mutex);
    shared_.foreground_waiters.fetch_sub(1);
  }
  ForegroundAccess(const ForegroundAccess&) = delete;
  ForegroundAccess& operator=(const ForegroundAccess&) = delete;

  [[nodiscard]] archive::ArchiveSource& source() noexcept { return shared_.source; }

 private:
  SharedSource& shared_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace service
