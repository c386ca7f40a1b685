// open_archive_state.hpp - what lives while an archive is open: its source, folder index, index
// and cache session. (What the open reports to the page is `OpenedArchive`.)
//
// Shared by reference count between the service's slot and every call working on it, so a
// close or a new open never pulls an archive from under a running call. Nothing in it
// changes after construction except the listing cache. Members are destroyed in reverse order
// of declaration, which gives the release order the cleanup relies on: the path, the source
// reference, the folder index, the listing cache, then the indexer (its shutdown joins the
// indexer thread and deletes the index files), and last the cache session (its files and lock).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "cache/cache_session.hpp"
#include "listing/listing_cache.hpp"
#include "search/indexer.hpp"
#include "service/folders/folder_info.hpp"
#include "session/shared_source.hpp"

namespace service {

struct OpenArchiveState {
  OpenArchiveState(std::filesystem::path archive_path, std::uint64_t open_generation,
                   std::shared_ptr<SharedSource> shared, std::shared_ptr<const FolderIndex> folders,
                   IndexerHandle index, std::optional<CacheSession> session)
      : cache_session(std::move(session)),
        indexer(std::move(index)),
        folder_index(std::move(folders)),
        source(std::move(shared)),
        generation(open_generation),
        path(std::move(archive_path)) {}
  OpenArchiveState(const OpenArchiveState&) = delete;
  OpenArchiveState& operator=(const OpenArchiveState&) = delete;

  std::optional<CacheSession> cache_session;
  IndexerHandle indexer;
  ListingCache listing_cache;
  std::shared_ptr<const FolderIndex> folder_index;
  std::shared_ptr<SharedSource> source;
  std::uint64_t generation = 0;
  std::filesystem::path path;
};

}  // namespace service
